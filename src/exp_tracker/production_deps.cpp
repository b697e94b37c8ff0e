#include "exp_tracker/production_deps.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "config/exp_table.h"
#include "config/paths.h"
#include "ocr/capture.h"
#include "ocr/look_learner.h"
#include "ocr/map_name_reader.h"
#include "ocr/readers.h"
#include "ocr/run_process.h"
#include "ocr/tesseract_runner.h"
#include "winapi/game_window.h"

namespace exp_tracker {
namespace {

// The capture of the poll worker's last read of each kind when that read met a character no
// template matches clearly, for learning its look.
class UnclearCaptures {
public:
    void note(tracker::LookKind kind, bool unclear, const ocr::RgbImage& capture) {
        std::lock_guard lock(mutex_);
        slot(kind) = unclear ? std::optional(capture) : std::nullopt;
    }
    std::optional<ocr::RgbImage> take(tracker::LookKind kind) {
        std::lock_guard lock(mutex_);
        return std::exchange(slot(kind), std::nullopt);
    }

private:
    std::optional<ocr::RgbImage>& slot(tracker::LookKind kind) {
        return kind == tracker::LookKind::EXP ? exp_ : level_;
    }

    std::mutex mutex_;
    std::optional<ocr::RgbImage> exp_;
    std::optional<ocr::RgbImage> level_;
};

bool has_unknown(const std::string& text) {
    return text.find('?') != std::string::npos;
}

} // namespace

tracker::TrackerDeps production_deps() {
    tracker::TrackerDeps deps;
    // The system clock at start-up, moved on by the steady clock.
    const auto wall_at_start = std::chrono::system_clock::now();
    const auto steady_at_start = std::chrono::steady_clock::now();
    deps.now = [wall_at_start, steady_at_start] {
        using namespace std::chrono;
        return duration<double>(wall_at_start.time_since_epoch() + (steady_clock::now() - steady_at_start))
            .count();
    };
    deps.wall_now = [] {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    };
    // sleep and spawn stay empty: the engine's own threads, joined when it is destroyed.
    // Only the poll worker reads through these, so characters seen while tracking are kept. Its
    // readers keep their buffers and last reading from one poll to the next.
    // A read is settled by the reading before after it was read without, as the readers do it
    // themselves, so that a capture whose "?" settling filled in is still learned from.
    auto exp_reader = std::make_shared<ocr::ExpReader>();
    auto level_reader = std::make_shared<ocr::LevelReader>();
    auto unclear = std::make_shared<UnclearCaptures>();
    deps.ocr_exp = [exp_reader, unclear](const config::Region& region, std::optional<std::int64_t> prev) {
        const ocr::RgbImage capture = ocr::capture_region(region, config::RegionKey::EXP);
        ocr::ExpReading reading = exp_reader->read(capture, std::nullopt, true);
        unclear->note(tracker::LookKind::EXP, has_unknown(reading.second), capture);
        return ocr::settle_exp_reading(std::move(reading), prev);
    };
    deps.ocr_level = [level_reader, unclear](const config::Region& region, std::optional<int> previous) {
        const ocr::RgbImage capture = ocr::capture_region(region, config::RegionKey::LEVEL);
        auto reading = level_reader->read(capture, true);
        unclear->note(tracker::LookKind::LEVEL, has_unknown(reading.second), capture);
        return ocr::settle_level_reading(std::move(reading), previous);
    };
    deps.take_unclear_capture = [unclear](tracker::LookKind kind) { return unclear->take(kind); };
    // The Tesseract found at start-up, looked up when it is about to run: it is set after this.
    auto learner = std::make_shared<ocr::LookLearner>([] { return ocr::tesseract_to_run(); });
    deps.learn_looks = [learner](tracker::LookKind kind, const ocr::RgbImage& capture,
                                 std::int64_t previous) {
        try {
            return learner->learn(kind == tracker::LookKind::EXP ? ocr::TemplateKind::Exp
                                                                 : ocr::TemplateKind::Level,
                                  capture, previous);
        } catch (const ocr::TesseractMissing& e) {
            throw tracker::LookReaderMissing(e.what());
        }
    };
    deps.sample_exp = [](const config::Region& region) { ocr::ocr_exp(region); };
    deps.sample_level = [](const config::Region& region) { ocr::ocr_level(region); };
    deps.ocr_map = [](const config::Region& region) {
        try {
            return ocr::ocr_map(region);
        } catch (const ocr::TesseractTimeout& e) {
            throw tracker::MapReadTimedOut(e.what());
        }
    };
    deps.capture_map = [](const config::Region& region) {
        return ocr::capture_region(region, config::RegionKey::MAP);
    };
    deps.read_map_capture = [](const ocr::RgbImage& capture) {
        try {
            return ocr::read_map_capture(capture, ocr::map_names());
        } catch (const ocr::TesseractMissing& e) {
            throw tracker::MapReaderMissing(e.what());
        } catch (const ocr::TesseractTimeout& e) {
            throw tracker::MapReadTimedOut(e.what());
        }
    };
    // At close: a Tesseract still running is ended, and none starts after.
    deps.end_map_reads = ocr::end_process_runs;
    deps.is_game_foreground = winapi::is_game_foreground;
    deps.is_game_or_magpie_visible = winapi::is_game_or_magpie_visible;
    deps.find_game_window_rect = winapi::find_game_window_rect;
    deps.exp_for_level = [](int level) { return static_cast<long long>(exp_table::exp_for_level(level)); };
    if (!exp_table::EXP_TABLE_LOADED()) {
        deps.exp_table_problem = config::path_to_utf8(config::resource_path({config::EXP_TABLE_FILE_NAME}));
    }
    return deps;
}

} // namespace exp_tracker
