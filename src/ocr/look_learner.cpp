/*
 * Teaches the template set new looks of characters it could not read clearly. A capture is
 * prepared and matched against the current templates; if a segment stays unclear and has tries
 * left, the independent reader reads the whole strip, and looks_to_learn decides which segments to
 * keep. Those are written as template files and the sets are reloaded. The mutex covers everything
 * from matching to reloading, since the try counts and the files are shared between calls.
 */
#include "ocr/look_learner.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "base/logging.h"
#include "config/paths.h"
#include "ocr/hud_text_reader.h"
#include "ocr/image_ops.h"
#include "ocr/not_characters.h"
#include "ocr/png_io.h"
#include "ocr/prepare_steps.h"
#include "ocr/unknown_characters.h"

namespace ocr {
namespace {

// The enlargement the readers prepare their captures with.
constexpr int READ_SCALE = 40;

std::string_view reader_characters(TemplateKind kind) {
    // The EXP bar's percentage is read too, so that the reader sees the whole line as it is.
    return kind == TemplateKind::Exp ? HUD_CHARACTERS : std::string_view("0123456789");
}

} // namespace

// The first number found in neither directory wins, so a gap is filled before a higher number is
// used. A character that has no file name also gives nothing.
std::optional<std::filesystem::path> free_look_file(TemplateKind kind, char character) {
    const std::string subdir(template_subdir(kind));
    for (int look = 1; look <= TEMPLATE_LOOKS; ++look) {
        const std::optional<std::string> name = template_look_file_name(character, look);
        if (!name) {
            return std::nullopt;
        }
        if (!_find_template(subdir + "/" + *name)) {
            return config::writable_path({config::TEMPLATE_DIR_NAME, subdir, *name});
        }
    }
    return std::nullopt;
}

LookLearner::LookLearner(Executable tesseract, std::chrono::milliseconds time_limit)
    : tesseract_(std::move(tesseract)), time_limit_(time_limit) {}

std::vector<char> LookLearner::learn(TemplateKind kind, const RgbImage& capture, std::int64_t previous) {
    PrepareWork work;
    RunImage prepared;
    if (kind == TemplateKind::Exp) {
        prepare_exp_runs(capture, READ_SCALE, work, prepared);
    } else {
        prepare_level_runs(capture, READ_SCALE, work, prepared);
    }
    // Preparing uses only local data and stays outside the lock. The lock is then held while the
    // reader runs, so another call can wait that long.
    std::lock_guard lock(mutex_);
    // The strip is matched and judged against this one set, because the matches mean nothing
    // beside another set's templates.
    const auto set = current_templates(kind);
    return _learn(kind, match_strip(prepared, kind, *set), *set, previous);
}

std::vector<char> LookLearner::learn_prepared(TemplateKind kind, const GrayImage& prepared,
                                              std::int64_t previous) {
    std::lock_guard lock(mutex_);
    const auto set = current_templates(kind);
    return _learn(kind, match_strip(prepared, kind, *set), *set, previous);
}

// Looks count as the same when one explains the other at the match size, so a pixel of
// misalignment does not start a new count. The reference holds only until the next call, which may
// erase or move the entries.
LookLearner::Tried& LookLearner::_tried(TemplateKind kind, const GrayImage& segment) {
    std::vector<Tried>& tried = tried_[kind == TemplateKind::Exp ? 0 : 1];
    const InkShape shape(resize_lanczos(segment, _MATCH_WIDTH, _MATCH_HEIGHT), CLEAR_TOLERANCE);
    for (Tried& t : tried) {
        if (explains(t.shape, shape)) {
            return t;
        }
    }
    // Age is by insertion, as finding a look does not move it. A look pushed out starts again from
    // 0 when it returns.
    if (static_cast<int>(tried.size()) >= LEARN_TRIED_CAP) {
        tried.erase(tried.begin());
    }
    return tried.emplace_back(Tried{shape, 0});
}

// The caller must hold mutex_ and pass the set the strip was matched with.
std::vector<char> LookLearner::_learn(TemplateKind kind, const MatchedStrip& strip, const TemplateSet& set,
                                      std::int64_t previous) {
    if (set.empty()) {
        return {}; // missing templates, not new looks: the builder makes them
    }
    // Tries counted under another set say nothing about this one, so every look gets its full
    // number again.
    if (const std::uint64_t generation = template_generation(); generation != generation_) {
        generation_ = generation;
        tried_[0].clear();
        tried_[1].clear();
    }
    const std::vector<std::size_t> unclear = unclear_segments(strip, kind);
    bool worth_reading = false;
    for (std::size_t i : unclear) {
        // A piece the player marked as no character is not made one behind their back.
        if (is_remembered_not_character(kind, strip.segments[i])) {
            // The whole strip is given up, including its other unclear segments, and no try is
            // counted.
            return {};
        }
        // One look with tries left is enough to read the strip: counts of 3 and 1 still run the
        // reader, and become 4 and 2 if neither look is learned.
        worth_reading = worth_reading || _tried(kind, strip.segments[i]).tries < LEARN_TRIES;
    }
    if (!worth_reading) {
        return {};
    }
    // An exception from here leaves before the counting below, so a missing executable or a
    // timeout uses up no tries.
    const HudReads reads = read_hud_segments(tesseract_(), strip.line.image, strip.line.spans,
                                             reader_characters(kind), time_limit_);
    const std::vector<LookToLearn> looks = looks_to_learn(strip, kind, set, reads, previous);
    for (std::size_t i : unclear) {
        const bool learned = std::any_of(looks.begin(), looks.end(),
                                         [i](const LookToLearn& look) { return look.segment == i; });
        if (!learned) {
            ++_tried(kind, strip.segments[i]).tries;
        }
    }
    std::vector<char> learned;
    for (const LookToLearn& look : looks) {
        // Asked afresh for each look, after the earlier ones are written, so that two new looks of
        // one character in a strip get different files.
        const std::optional<std::filesystem::path> file = free_look_file(kind, look.character);
        if (!file) {
            logging::log().info("A new look of '{}' is not kept: it has {} looks already", look.character,
                                TEMPLATE_LOOKS);
            continue;
        }
        try {
            // A failure to make the folder is not reported through ec; the write that follows then
            // fails, and its exception costs only this look, not the rest.
            std::error_code ec;
            std::filesystem::create_directories(file->parent_path(), ec);
            write_png_gray(strip.segments[look.segment], *file);
        } catch (const std::exception& e) {
            // Nothing is in place of the file; the look stays for the builder.
            logging::log_failure(spdlog::level::warn, "Could not keep a new look", e);
            continue;
        }
        logging::log().info("Learned a new look of '{}': {}", look.character, config::path_to_utf8(*file));
        learned.push_back(look.character);
    }
    // The reload must come first: forgetting needs the set that includes the new files, which is
    // why it is fetched again instead of using `set`.
    if (!learned.empty()) {
        load_templates();
        forget_unknown_segments_read_by(kind, *current_templates(kind));
    }
    return learned;
}

} // namespace ocr
