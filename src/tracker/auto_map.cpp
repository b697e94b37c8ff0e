/*
 * Works in two halves. On the poll worker, the map region is captured and shown to the watch, and
 * a picture the watch accepts goes to the map-read queue. The queued job runs the recogniser,
 * tells the watch how it went and posts an accepted name to the engine. Both halves use the watch,
 * so each call on it holds the state's mutex, while the recogniser runs outside it.
 */
#include "tracker/auto_map.h"

#include <exception>

#include "base/logging.h"
#include "tracker/map_read_lines.h"
#include "tracker/tracker_engine.h"

namespace tracker {
namespace {

// Rethrows to get at the exception's type. The pointer must not be null; both callers pass
// current_exception() from inside a catch block.
std::string what_of(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Said once per process: the one worker that turns the switch reports it.
void switch_off(const PollWorkerContext& c, const std::string& why) {
    // The exchange sets the flag and returns its old value in one step, so two racing callers
    // cannot both report. The flag also makes watch_map_region return at its first test.
    if (c.link->auto_map_missing.exchange(true)) {
        return;
    }
    logging::log().warn("Automatic map reading switched off: {}", why);
    post_if_current(c, [](TrackerEngine& engine) {
        engine.view()._log("Tesseract not found \u2014 map changes are not read automatically.");
    });
}

// On the map-read thread: reads a settled capture and tells the watch what came of it.
void read_settled_capture(const PollWorkerContext& c, AutoMapState& s, const ocr::RgbImage& capture) {
    std::pair<std::string, bool> reading;
    try {
        reading = c.deps.read_map_capture(capture);
    } catch (const MapReaderMissing& e) {
        {
            std::lock_guard lock(s.mutex);
            s.watch.read_failed();
        }
        switch_off(c, e.what());
        return;
    } catch (const MapReadTimedOut& e) {
        {
            std::lock_guard lock(s.mutex);
            s.watch.read_failed();
        }
        logging::log().warn("Automatic map read stopped: {}", e.what());
        post_if_current(c, [](TrackerEngine& engine) { engine.view()._log(MAP_READ_TOO_LONG, true); });
        return;
    } catch (...) {
        {
            std::lock_guard lock(s.mutex);
            s.watch.read_failed();
        }
        logging::log().warn("Automatic map read failed: {}", what_of(std::current_exception()));
        return;
    }
    // Taken after the recogniser returns, so the watch and the engine both get the time the read
    // ended, not the time of the capture.
    double now = c.deps.now();
    std::optional<std::string> name;
    {
        std::lock_guard lock(s.mutex);
        name = s.watch.read_done(reading.first, reading.second, now);
    }
    if (!name) {
        logging::log().debug("Automatic map read not applied: '{}'", reading.first);
        return;
    }
    post_if_current(c,
                    [name = *name, now](TrackerEngine& engine) { engine._handle_auto_map_read(name, now); });
}

} // namespace

void watch_map_region(const PollWorkerContext& c, const std::shared_ptr<AutoMapState>& s) {
    if (c.link->auto_map_missing || !c.settings->auto_map() || !c.deps.capture_map ||
        !c.deps.read_map_capture) {
        return;
    }
    std::optional<config::Region> region = c.settings->map_region();
    if (!region) {
        return;
    }
    ocr::RgbImage capture;
    try {
        capture = c.deps.capture_map(*region);
    } catch (...) {
        // A region outside the screen fails at every poll: one line, then quiet until it works.
        if (!s->capture_failing) {
            s->capture_failing = true;
            std::string line = "Map region cannot be captured (" + what_of(std::current_exception()) +
                               ") \u2014 map changes are not read automatically.";
            logging::log().warn("{}", line);
            post_if_current(c, [line](TrackerEngine& engine) { engine.view()._log(line); });
        }
        return;
    }
    s->capture_failing = false;
    {
        std::lock_guard lock(s->mutex);
        // The lock ends with this block, before the submit below, because the job locks the same
        // mutex.
        if (!s->watch.observe(capture, c.deps.now())) {
            return;
        }
    }
    // The job holds its own shared_ptr, which keeps the mutex and the watch alive if the poll
    // worker ends first. A refused job will never report, so the failure is reported here.
    if (!c.link->map_reads->submit(
            [c, s, capture = std::move(capture)] { read_settled_capture(c, *s, capture); })) {
        std::lock_guard lock(s->mutex);
        s->watch.read_failed();
    }
}

} // namespace tracker
