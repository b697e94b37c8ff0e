// A tracker that tracks as fast as it can, for the test that kills it at random moments. Each
// reading is one second of its own clock; after each it prints how long its open session is.
#include <cstdio>

#include "config/paths.h"
#include "config/settings.h"
#include "config/settings_store.h"
#include "fake_view.h"
#include "tracker/session_log.h"
#include "tracker/tracker_engine.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: journal_child <writable dir>\n", stderr);
        return 2;
    }
    config::set_directories(argv[1], argv[1]);
    tracker::ensure_csv();
    config::Config cfg = config::DEFAULT_CONFIG();
    cfg["capture_region"] = config::region_to_json({1, 2, 3, 4});
    config::Settings settings(cfg, [](const config::Config&) {});
    double now = 1'700'000'000.0;
    tracker::TrackerDeps deps;
    deps.now = [&now] { return now; };
    deps.spawn = [](std::function<void()>) {}; // this program reads for the poll worker
    deps.exp_for_level = [](int) { return 100'000'000LL; };
    FakeView view;
    tracker::TrackerEngine engine(view, settings, deps);
    engine._start();
    for (std::int64_t exp = 1'000'000;; exp += 1'000) {
        now += 1;
        engine._handle_poll_result(now, std::nullopt, exp, "raw");
        view.lines.clear();
        if (const auto& session = engine.state().active_session) {
            std::fprintf(stderr, "tracked %.0f\n", session->duration_sec());
        }
    }
}
