#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ocr/image.h"
#include "ocr/ink_shape.h"
#include "ocr/look_learning.h"
#include "ocr/tesseract_runner.h"

// Learning looks while tracking, with the files: the independent reader run on a strip that the
// templates left unclear, the decision of look_learning.h, and each look learned kept as a further
// template file of its character. The tracker runs it on a thread of its own, never on the poll
// worker.
namespace ocr {

// A look is given to the independent reader this many times at most (per loaded template set):
// the reader reads a strip in the same way each time, so a look it could not settle in three
// strips is left to the template builder, and Tesseract does not run again and again for it.
inline constexpr int LEARN_TRIES = 3;
// Looks remembered as tried, per kind; a new one beyond it takes the place of the oldest.
inline constexpr int LEARN_TRIED_CAP = 24;

// The file a new look of `character` goes to in the folder of `kind` ("exp" or "level") of the
// writable templates directory: "{stem}.png" when no template file of it is found (_find_template,
// writable or resource directory), else the first "{stem}-{n}.png" found in neither; nothing when
// all TEMPLATE_LOOKS looks are taken.
std::optional<std::filesystem::path> free_look_file(TemplateKind kind, char character);

class LookLearner {
public:
    // `tesseract` gives the independent reader's executable when it is about to run (it throws
    // TesseractMissing when there is none); `time_limit` bounds each of its runs.
    using Executable = std::function<std::filesystem::path()>;
    explicit LookLearner(Executable tesseract, std::chrono::milliseconds time_limit = TESSERACT_TIME_LIMIT);

    // Learns from a capture of `kind` (prepared as its reader prepares it, without a debug image)
    // against the current set of `kind`, judged against `previous` (the committed EXP, or the
    // level read before): each look to learn is written atomically to free_look_file, both sets
    // are reloaded (load_templates), and the characters kept while tracking that now read clearly
    // are removed from "templates/unknown". Returns the characters learned, left to right (empty
    // when the templates read everything clearly, the set is empty, every unclear look was tried
    // LEARN_TRIES times, or the witnesses do not agree). A look whose file cannot be written is
    // logged and not learned. Throws TesseractMissing when Tesseract cannot be started, and
    // TesseractTimeout and TesseractError as read_hud_segments. Calls run one at a time.
    std::vector<char> learn(TemplateKind kind, const RgbImage& capture, std::int64_t previous);
    std::vector<char> learn_prepared(TemplateKind kind, const GrayImage& prepared, std::int64_t previous);

private:
    struct Tried {
        InkShape shape;
        int tries = 0;
    };

    std::vector<char> _learn(TemplateKind kind, const MatchedStrip& strip, const TemplateSet& set,
                             std::int64_t previous);
    // The tries of the look of `segment` so far (0 for a new look), and a slot for it.
    Tried& _tried(TemplateKind kind, const GrayImage& segment);

    Executable tesseract_;
    std::chrono::milliseconds time_limit_;
    std::mutex mutex_;
    std::uint64_t generation_ = 0; // of the template sets the tries were counted under
    std::vector<Tried> tried_[2];  // per kind, oldest first
};

} // namespace ocr
