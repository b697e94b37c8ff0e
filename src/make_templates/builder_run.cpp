/*
 * Takes the template builder from its arguments to its last window. Characters kept while tracking
 * are offered first; then each chosen mode goes through folder, game check, capture, segmentation
 * and labelling. Both routes end in a TemplateTool, which gets a line of segments and the template
 * folder, plus the source files when the segments were kept ones. The capture hands over its
 * result through the debug image on disk, so it must run before that image is read. Failures
 * reported in a box end only their own phase.
 */
#include "make_templates/builder_run.h"

#include <exception>
#include <iostream>
#include <system_error>

#include <QMessageBox>

#include "config/config_file.h"
#include "config/paths.h"
#include "config/region.h"
#include "config/settings.h"
#include "config/tesseract_lookup.h"
#include "make_templates/proposals.h"
#include "make_templates/template_tool.h"
#include "ocr/map_name_reader.h"
#include "ocr/not_characters.h"
#include "ocr/png_io.h"
#include "ocr/readers.h"
#include "ocr/segment_spans.h"
#include "ocr/template_folder.h"
#include "ocr/unknown_characters.h"
#include "winapi/game_window.h"

namespace make_templates {

namespace {

// The size is passed along because a string_view need not end in a null character.
QString qstr(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Going through UTF-16 keeps non-ASCII folder names intact, whatever the system's narrow encoding
// is.
QString qpath(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

std::ostream& out_of(const BuilderEnv& env) {
    return env.out ? *env.out : std::cout;
}

void error_box(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

// The first source that applies wins: the override in `env`, whose answer is final even when it is
// nothing, then the path already found by the reader, then a fresh lookup from the configuration.
std::optional<std::filesystem::path> tesseract_of(const BuilderEnv& env) {
    if (env.tesseract) {
        return env.tesseract();
    }
    if (std::filesystem::path found = ocr::tesseract_path(); !found.empty()) {
        return found;
    }
    // A configuration that cannot be loaded costs only the configured path; the lookup itself
    // still runs.
    try {
        return config::resolve_tesseract(config::tesseract_path(config::load_config()));
    } catch (const std::exception&) {
        return config::resolve_tesseract("");
    }
}

// Offers the characters of `mode` that the tracker kept because no template matched them. Each one
// labelled becomes a template and leaves the unknown folder; one that is a piece marked as no
// character before leaves it at once, unasked.
void offer_unknown(const std::filesystem::path& base_dir, Mode mode, QWidget* parent, const BuilderEnv& env) {
    std::ostream& out = out_of(env);
    const ocr::TemplateKind kind = mode == Mode::Exp ? ocr::TemplateKind::Exp : ocr::TemplateKind::Level;
    const std::filesystem::path template_dir =
        base_dir / std::filesystem::path(std::string(mode_info(mode).template_dir));
    // `known` holds the mode's templates together with the pieces marked as no character, so one
    // comparison below can recognise either. Those pieces lie beside the mode's folder: for
    // templates/exp that is templates/not_characters.
    ocr::TemplateSet known = ocr::load_template_folder(template_dir, mode_info(mode).characters);
    ocr::add_not_characters(known, kind, template_dir.parent_path() / "not_characters");
    std::vector<ocr::GrayImage> segments;
    std::vector<std::filesystem::path> sources;
    for (ocr::UnknownSegment& kept :
         ocr::list_unknown_segments(base_dir / config::TEMPLATE_DIR_NAME / "unknown")) {
        // The unknown folder is shared by both modes; segments of the other kind stay there for
        // that mode's own call.
        if (kept.kind != kind) {
            continue;
        }
        if (known_proposal(kept.image, known, kind).source == Proposal::Remembered) {
            std::error_code ec;
            std::filesystem::remove(kept.file, ec);
            out << "  Dropped " << config::path_to_utf8(kept.file) << ": marked as no character before"
                << std::endl;
            continue;
        }
        // The two lists grow in step, so the file at an index is the one its segment was read
        // from. Skipped segments must enter neither list, or the tool would pair a label with the
        // wrong file.
        segments.push_back(std::move(kept.image));
        sources.push_back(std::move(kept.file));
    }
    if (segments.empty()) {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(template_dir, ec);
    const std::size_t n = segments.size();
    // Three kept EXP segments give "3 characters seen while tracking — EXP"; a single one gives "1
    // character".
    const QString label = QStringLiteral("%1 %2 seen while tracking \u2014 %3")
                              .arg(n)
                              .arg(n == 1 ? QStringLiteral("character") : QStringLiteral("characters"))
                              .arg(mode == Mode::Exp ? QStringLiteral("EXP") : QStringLiteral("level"));
    out << "[" << label.toStdString() << "]" << std::endl;
    // Apart from one another, as the reader meets them one by one.
    constexpr int GAP = 30;
    ToolOptions options{std::move(sources), tesseract_of(env)};
    TemplateTool tool(ocr::line_of_segments(segments, GAP), template_dir, mode, parent, label, out,
                      std::move(options));
    tool.run();
}

} // namespace

// The spans are positions in the normalized image that segment_spans leaves in `work`, not in
// `prepared`, so the two are returned together. The image may be moved out only after the call has
// filled it.
ocr::SegmentLine segment_line(const ocr::GrayImage& prepared, int min_width) {
    ocr::SegmentWork work;
    std::vector<ocr::Span> spans = ocr::segment_spans(prepared, min_width, work);
    return {std::move(work.normalized), std::move(spans)};
}

void main(const std::filesystem::path& base_dir, QWidget* parent, const QStringList& args,
          const BuilderEnv& env) {
    // Characters met while tracking come first: they are what stopped the readings.
    const bool exp_only = args.contains(QStringLiteral("--exp"));
    // With both flags given, --exp wins and --level is ignored; with neither, both modes run.
    const bool level_only = !exp_only && args.contains(QStringLiteral("--level"));
    if (!level_only) {
        offer_unknown(base_dir, Mode::Exp, parent, env);
    }
    if (!exp_only) {
        offer_unknown(base_dir, Mode::Level, parent, env);
    }
    if (exp_only) {
        _run_for_mode(base_dir, Mode::Exp, parent, qstr(mode_info(Mode::Exp).alone_label), env);
    } else if (level_only) {
        _run_for_mode(base_dir, Mode::Level, parent, qstr(mode_info(Mode::Level).alone_label), env);
    } else {
        // The level phase follows however the EXP phase ended, since _run_for_mode reports its own
        // errors and returns nothing to test.
        _run_for_mode(base_dir, Mode::Exp, parent, qstr(mode_info(Mode::Exp).step_label), env);
        _run_for_mode(base_dir, Mode::Level, parent, qstr(mode_info(Mode::Level).step_label), env);
    }
    out_of(env) << "Done." << std::endl;
}

void _run_for_mode(const std::filesystem::path& base_dir, Mode mode, QWidget* parent,
                   const QString& phase_label, const BuilderEnv& env) {
    std::ostream& out = out_of(env);
    const ModeInfo& info = mode_info(mode);
    const std::filesystem::path source = base_dir / std::filesystem::path(std::string(info.source_image));
    const std::filesystem::path template_dir =
        base_dir / std::filesystem::path(std::string(info.template_dir));

    // create_directories also succeeds when the folder already exists, so `ec` speaks only of real
    // errors. The is_directory test covers a path that exists as something else, which is when the
    // box falls back to "A file is in the way."
    std::error_code ec;
    std::filesystem::create_directories(template_dir, ec);
    if (ec || !std::filesystem::is_directory(template_dir)) {
        error_box(parent, QStringLiteral("Cannot Create Folder"),
                  QStringLiteral("%1 could not be created.\n\n%2")
                      .arg(qpath(template_dir),
                           QString::fromStdString(ec ? ec.message() : "A file is in the way.")));
        return;
    }

    // The title comes from the configuration, so the check looks for the same window the settings
    // name. It precedes the capture, which needs the HUD on screen.
    const std::string title = config::game_window_title(config::load_config());
    const bool visible =
        env.game_visible ? env.game_visible(title) : winapi::is_game_or_magpie_visible(title);
    if (!visible) {
        error_box(
            parent, QStringLiteral("Game Not Open"),
            QStringLiteral("Velmorra window not found.\n\nPlease log into Velmorra and have the game window "
                           "open (not minimized), then try Rebuild Templates again. The tracker needs to see "
                           "the HUD to capture a sample of the digits."));
        return;
    }

    // The result is not consulted: the phase goes on as long as the image exists, so one left by
    // an earlier run is still used when this capture is skipped or fails.
    _try_capture_preprocessed(mode, out);

    if (!std::filesystem::exists(source, ec)) {
        error_box(
            parent, QStringLiteral("Missing Image"),
            QStringLiteral("%1 not found.\n\nThe capture failed even though the game is open. Check the log "
                           "for details, and verify that the EXP and Level regions are configured "
                           "(\u2699 > Reset Regions > Auto-detect).")
                .arg(qpath(source.filename())));
        return;
    }

    // Declared outside the try because the window takes it over later; only reading and cutting
    // the image are covered by the "Unreadable Image" box. The minimum width differs by mode: 10
    // for EXP, 3 for level.
    ocr::SegmentLine line;
    try {
        line = segment_line(ocr::read_png_gray(source, ocr::PREPARED_IMAGE_LIMITS), info.min_width);
    } catch (const std::exception& e) {
        error_box(
            parent, QStringLiteral("Unreadable Image"),
            QStringLiteral("%1 could not be read.\n\n%2").arg(qpath(source), QString::fromUtf8(e.what())));
        return;
    }

    out << "[" << phase_label.toStdString() << "] found " << line.spans.size() << " segments." << std::endl;
    if (line.spans.empty()) {
        error_box(
            parent, QStringLiteral("No Segments"),
            QStringLiteral("No digit segments found in the captured image.\n\nThis usually means the capture "
                           "region doesn't line up with the HUD \u2014 move the game so it's fully visible, "
                           "run \u2699 > Reset Regions > Auto-detect, then try Rebuild Templates again."));
        return;
    }

    // The source list is empty because these segments come from the capture, so there are no kept
    // files to clear once they are labelled.
    TemplateTool tool(std::move(line), template_dir, mode, parent, phase_label, out,
                      ToolOptions{{}, tesseract_of(env)});
    tool.run();
}

bool _try_capture_preprocessed(Mode mode, std::ostream& out) {
    const std::string name(mode_info(mode).name);
    try {
        const config::Config cfg = config::load_config();
        const std::string key(
            config::region_key_name(mode == Mode::Level ? config::RegionKey::LEVEL : config::RegionKey::EXP));
        const auto it = cfg.find(key);
        // A missing key, a null and an empty object all count as not configured, which is a skip.
        // Any other value that gives no region is thrown below and printed as a failure, with the
        // raw value in the message.
        const bool absent = it == cfg.end() || it->is_null() || (it->is_object() && it->empty());
        if (absent) {
            out << "  Pre-capture for " << name << " skipped: no region configured." << std::endl;
            return false;
        }
        const std::optional<config::Region> region = config::setting_region(cfg, key);
        if (!region) {
            throw std::runtime_error(key + " is not a valid region: " + it->dump());
        }
        // The readers are called for the debug image they write, so the text they return is
        // dropped.
        if (mode == Mode::Level) {
            (void)ocr::ocr_level(*region);
        } else {
            (void)ocr::ocr_exp(*region);
        }
        out << "  Pre-capture for " << name << " succeeded." << std::endl;
        return true;
    } catch (const std::exception& e) {
        // Failures end here as a printed line and false, so a capture that throws a standard
        // exception does not stop the phase.
        out << "  Pre-capture for " << name << " failed: " << e.what() << std::endl;
        return false;
    }
}

} // namespace make_templates
