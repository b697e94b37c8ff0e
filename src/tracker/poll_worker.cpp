#include "tracker/poll_worker.h"

#include <exception>
#include <optional>
#include <string>
#include <tuple>

#include "base/logging.h"
#include "config/region_limits.h"
#include "config/settings.h"
#include "tracker/auto_map.h"
#include "tracker/failure_episode.h"
#include "tracker/learn_looks.h"
#include "tracker/read_problem.h"
#include "tracker/tracker_engine.h"

namespace tracker {
namespace {

constexpr double PAUSE_NOTICE_EVERY_SEC = 30.0;

// The description of the failure being handled; call inside a catch block only.
std::string current_failure_text() {
    // Rethrowing recovers the type of the exception in flight. With none in flight, a bare throw
    // ends the program through std::terminate.
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// The failure being handled is a region larger than what it frames; call inside a catch block only.
bool current_failure_is_region_too_large() {
    try {
        throw;
    } catch (const config::RegionTooLarge&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Logs `message` with the failure that is being handled; call inside a catch block only.
void log_current_failure(const char* message) {
    try {
        throw;
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::err, message, e);
    } catch (...) {
        logging::log().error("{}\nunknown error", message);
    }
}

void sleep_interval(const PollWorkerContext& c) {
    try {
        // The interval is asked for again at each sleep, whereas the window title is read once per
        // worker.
        c.deps.sleep(c.settings->poll_interval_sec());
    } catch (...) {
        log_current_failure("Poll worker sleep failed");
    }
}

struct PauseNotices {
    long long skip_count = 0;
    double last_skip_log = 0.0;
};

// Reads that fail at every cycle are said once in the panel and at most once a minute in the log;
// and the level this worker read last, which the next level read is judged against (not the
// stored level, which may be another character's).
struct ReadWatch {
    FailureEpisode exp_capture;
    FailureEpisode level_capture;
    FailureEpisode level_unread;
    std::optional<int> last_level;
    LearningWatch learning;
};

// Logs the failure being handled as far as `step` allows; call inside a catch block only.
void log_failed_read(const char* message, const FailureEpisode::Step& step) {
    if (!step.log) {
        return;
    }
    // A first failure is logged under the plain message; a count of 12 adds "(failed 12 times in
    // the last minute)".
    if (step.count <= 1) {
        log_current_failure(message);
        return;
    }
    const std::string counted =
        std::string(message) + " (failed " + std::to_string(step.count) + " times in the last minute)";
    log_current_failure(counted.c_str());
}

void read_failed(const PollWorkerContext& c, const FailureEpisode::Step& step, ReadProblem problem,
                 const config::Region& region, const std::string& error, bool region_too_large = false) {
    if (step.announce) {
        // A region too large says itself what is wrong and what to do; moving the HUD is no help.
        std::string line = region_too_large ? sentence(error) : read_problem_line(problem, region, error);
        post_if_current(
            c, [problem, line](TrackerEngine& engine) { engine._read_problem_started(problem, line); });
    }
}

void read_worked(const PollWorkerContext& c, FailureEpisode& episode, ReadProblem problem) {
    if (episode.succeeded()) {
        post_if_current(c, [problem](TrackerEngine& engine) { engine._read_problem_ended(problem); });
    }
}

// One cycle: the foreground gate, then either a pause notice or the reads and their result.
void poll_once(const PollWorkerContext& c, const std::string& title, PauseNotices& pause, ReadWatch& watch,
               const std::shared_ptr<AutoMapState>& auto_map) {
    bool foreground = true;
    try {
        foreground = c.deps.is_game_foreground(title);
    } catch (...) {
        log_current_failure("is_game_foreground raised \u2014 treating as OK");
    }
    if (!foreground) {
        ++pause.skip_count;
        double t = c.deps.now();
        if (pause.skip_count == 1 || t - pause.last_skip_log >= PAUSE_NOTICE_EVERY_SEC) {
            std::string line = "OCR paused: game not foreground or minimized (skipped " +
                               std::to_string(pause.skip_count) + ")";
            post_if_current(c, [line](TrackerEngine& engine) { engine.view()._log(line); });
            pause.last_skip_log = t;
        }
        return;
    }
    pause.skip_count = 0;
    double now = c.deps.now();

    std::optional<int> level;
    std::string level_raw;
    // What each read was judged against, for learning the looks it met.
    std::optional<int> level_before;
    std::optional<std::int64_t> exp_before;
    if (auto region = c.settings->level_region()) {
        try {
            std::tie(level, level_raw) = c.deps.ocr_level(*region, watch.last_level);
            level_before = watch.last_level;
            if (level) {
                watch.last_level = level;
            }
            read_worked(c, watch.level_capture, ReadProblem::LEVEL_CAPTURE);
            if (level) {
                read_worked(c, watch.level_unread, ReadProblem::LEVEL_UNREAD);
            } else if (level_raw.find('?') == std::string::npos) {
                // Unreadable is not an error of the program: the panel says it, the log does not.
                // A digit without a template is said by the unknown-character line instead, whose
                // advice (label it) is the right one; the region is not at fault then.
                read_failed(c, watch.level_unread.failed(now), ReadProblem::LEVEL_UNREAD, *region, "");
            }
        } catch (...) {
            const auto step = watch.level_capture.failed(now);
            log_failed_read("Level OCR failed", step);
            read_failed(c, step, ReadProblem::LEVEL_CAPTURE, *region, current_failure_text(),
                        current_failure_is_region_too_large());
        }
    }

    std::optional<std::int64_t> exp;
    std::string raw;
    if (auto region = c.settings->capture_region()) {
        std::optional<std::int64_t> reference = c.link->last_committed_exp.load();
        try {
            std::tie(exp, raw) = c.deps.ocr_exp(*region, reference);
            exp_before = reference;
            read_worked(c, watch.exp_capture, ReadProblem::EXP_CAPTURE);
        } catch (...) {
            const auto step = watch.exp_capture.failed(now);
            log_failed_read("EXP OCR failed", step);
            exp.reset();
            raw = "ERR:" + current_failure_text();
            read_failed(c, step, ReadProblem::EXP_CAPTURE, *region, current_failure_text(),
                        current_failure_is_region_too_large());
        }
    }
    const UnknownReads unknown{raw.find('?') != std::string::npos, level_raw.find('?') != std::string::npos,
                               exp.has_value(), level.has_value()};
    post_if_current(c, [now, level, exp, raw, unknown](TrackerEngine& engine) {
        engine._note_unknown_reads(unknown);
        engine._handle_poll_result(now, level, exp, raw);
    });
    // After the EXP result; learning and a read of the map run on threads of their own.
    offer_unclear_reads(c, watch.learning, now, exp_before, level_before);
    watch_map_region(c, auto_map);
}

} // namespace

bool is_current(const PollWorkerContext& c) {
    return c.link->generation == c.generation;
}

void post_if_current(const PollWorkerContext& c, std::function<void(TrackerEngine&)> call) {
    if (!is_current(c)) {
        return;
    }
    c.link->post(
        [link = c.link.get(), generation = c.generation, call = std::move(call)](TrackerEngine& engine) {
            if (link->generation == generation) {
                call(engine);
            }
        });
}

void start_poll_worker(PollWorkerContext context) {
    // Counted before the spawn, so there is no moment when a thread is about to run but is not in
    // the count. The body takes itself off when _poll_loop returns, and the catch below does so
    // when no thread started.
    ++context.link->poll_workers;
    auto body = [context] {
        _poll_loop(context);
        --context.link->poll_workers;
    };
    try {
        context.deps.spawn(body);
    } catch (...) {
        --context.link->poll_workers;
        log_current_failure("Could not start the poll worker");
    }
}

void _poll_loop(const PollWorkerContext& c) {
    std::string title;
    try {
        title = c.settings->game_window_title();
    } catch (...) {
        log_current_failure("Poll worker could not read the window title");
        title = config::setting_default("game_window_title").get<std::string>();
    }
    PauseNotices pause;
    ReadWatch watch;
    auto auto_map = std::make_shared<AutoMapState>();
    while (c.link->running && is_current(c)) {
        try {
            poll_once(c, title, pause, watch, auto_map);
        } catch (...) {
            // A failure outside the reads (for example out of memory) costs one cycle only.
            log_current_failure("Poll cycle failed");
        }
        sleep_interval(c);
    }
}

} // namespace tracker
