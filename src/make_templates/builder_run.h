#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include <QString>
#include <QStringList>

#include "make_templates/modes.h"
#include "ocr/hud_text_reader.h"

class QWidget;

// The template builder's phases: the game check, the pre-capture, segmentation and the window.
namespace make_templates {

// What the builder asks of the world; the defaults are the real ones. Tests replace the game
// check, which has no answer but "no" off Windows.
struct BuilderEnv {
    std::function<bool(const std::string& title)> game_visible;
    std::ostream* out = nullptr; // console lines; standard output when null
    // The Tesseract that proposes characters; by default the one the tracker found at start-up,
    // else the one the configuration and the usual places give. Nothing: no Tesseract.
    std::function<std::optional<std::filesystem::path>()> tesseract;
};

// The segments of a prepared image as the reader cuts them (with `min_width`), in the image they
// were cut from, scaled to height 100.
ocr::SegmentLine segment_line(const ocr::GrayImage& prepared, int min_width);

// Runs the phases chosen by `args` ("--exp" alone, else "--level" alone, else both in order),
// each to its end however it ends, then prints "Done.". Error boxes are owned by `parent`.
void main(const std::filesystem::path& base_dir, QWidget* parent, const QStringList& args,
          const BuilderEnv& env = {});

// One phase. Returns however the phase ends: an error box ("Game Not Open", "Missing Image",
// "No Segments", or one naming a folder or image that cannot be used), Escape, or the last segment.
void _run_for_mode(const std::filesystem::path& base_dir, Mode mode, QWidget* parent,
                   const QString& phase_label, const BuilderEnv& env = {});

// Reads the mode's region once so that the reader rewrites the mode's debug image. True when the
// read ran without failing (it may have read nothing); its outcome is printed to `out`.
bool _try_capture_preprocessed(Mode mode, std::ostream& out);

} // namespace make_templates
