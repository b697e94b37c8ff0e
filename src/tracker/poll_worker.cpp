#include "tracker/poll_worker.h"

#include <exception>
#include <optional>
#include <string>
#include <tuple>

#include "base/logging.h"
#include "config/settings.h"
#include "tracker/tracker_engine.h"

namespace tracker {
namespace {

constexpr double PAUSE_NOTICE_EVERY_SEC = 30.0;

std::string failure_text(const std::exception* e) {
    return e != nullptr ? e->what() : "unknown error";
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

bool is_current(const PollWorkerContext& c) {
    return c.link->generation == c.generation;
}

// Hands a call to the UI thread unless a newer START or the close retired this worker; the call
// itself checks the generation again when it runs.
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

void sleep_interval(const PollWorkerContext& c) {
    try {
        c.deps.sleep(c.settings->poll_interval_sec());
    } catch (...) {
        log_current_failure("Poll worker sleep failed");
    }
}

struct PauseNotices {
    long long skip_count = 0;
    double last_skip_log = 0.0;
};

// One cycle: the foreground gate, then either a pause notice or the reads and their result.
void poll_once(const PollWorkerContext& c, const std::string& title, PauseNotices& pause) {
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
    if (auto region = c.settings->level_region()) {
        try {
            level = c.deps.ocr_level(*region);
        } catch (...) {
            log_current_failure("Level OCR failed");
        }
    }

    std::optional<std::int64_t> exp;
    std::string raw;
    if (auto region = c.settings->capture_region()) {
        std::optional<std::int64_t> reference = c.link->last_committed_exp.load();
        try {
            std::tie(exp, raw) = c.deps.ocr_exp(*region, reference);
        } catch (const std::exception& e) {
            logging::log_failure(spdlog::level::err, "EXP OCR failed", e);
            exp.reset();
            raw = "ERR:" + failure_text(&e);
        } catch (...) {
            logging::log().error("EXP OCR failed\nunknown error");
            exp.reset();
            raw = "ERR:" + failure_text(nullptr);
        }
    }
    post_if_current(c, [now, level, exp, raw](TrackerEngine& engine) {
        engine._handle_poll_result(now, level, exp, raw);
    });
}

} // namespace

void start_poll_worker(PollWorkerContext context) {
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
    while (c.link->running && is_current(c)) {
        try {
            poll_once(c, title, pause);
        } catch (...) {
            // A failure outside the reads (for example out of memory) costs one cycle only.
            log_current_failure("Poll cycle failed");
        }
        sleep_interval(c);
    }
}

} // namespace tracker
