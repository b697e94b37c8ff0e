/*
 * Passes captures with unclear characters from the poll worker to the learning queue and announces
 * what was learned. Each kind of read has its own pause between offers, kept in the worker's
 * LearningWatch. The job on the queue carries its own copy of all it needs and never touches that
 * watch.
 */
#include "tracker/learn_looks.h"

#include <exception>
#include <string>
#include <vector>

#include "base/logging.h"
#include "tracker/tracker_engine.h"

namespace tracker {
namespace {

// On the learning thread.
void learn_from(const PollWorkerContext& c, LookKind kind, const ocr::RgbImage& capture,
                std::int64_t previous) {
    std::vector<char> learned;
    try {
        learned = c.deps.learn_looks(kind, capture, previous);
    } catch (const LookReaderMissing& e) {
        // Said once per process, in the log only: looks are kept for the builder as without learning.
        if (!c.link->look_reader_missing.exchange(true)) {
            logging::log().warn("Looks met while tracking are not learned: {}", e.what());
        }
        return;
    } catch (const std::exception& e) {
        logging::log().warn("Learning a new look failed: {}", e.what());
        return;
    }
    for (char character : learned) {
        const std::string line = std::string("Learned a new look of '") + character + "'";
        // The look is kept whether or not this worker is still the current one.
        c.link->post([line](TrackerEngine& engine) { engine.view()._log(line); });
    }
}

void offer(const PollWorkerContext& c, LearningWatch& watch, double now, LookKind kind,
           std::int64_t previous) {
    // A reference, so the assignment below updates the slot for this kind. With a last offer at
    // 100.0, one at 104.9 is turned away and one at 105.0 goes through.
    std::optional<double>& last = watch.last_offer[kind == LookKind::EXP ? 0 : 1];
    if (last && now - *last < LEARN_EVERY_SEC) {
        return;
    }
    std::optional<ocr::RgbImage> capture = c.deps.take_unclear_capture(kind);
    if (!capture) {
        return;
    }
    // Set only once a capture was there to take, so a cycle without one does not start the pause.
    last = now;
    c.link->look_learning->submit(
        [c, kind, previous, capture = std::move(*capture)] { learn_from(c, kind, capture, previous); });
}

} // namespace

void offer_unclear_reads(const PollWorkerContext& c, LearningWatch& watch, double now,
                         std::optional<std::int64_t> exp_before, std::optional<int> level_before) {
    // The learning thread sets the missing-reader flag, which ends the offers of every worker
    // sharing this link.
    if (!c.deps.take_unclear_capture || !c.deps.learn_looks || c.link->look_reader_missing) {
        return;
    }
    try {
        if (level_before) {
            offer(c, watch, now, LookKind::LEVEL, *level_before);
        }
        if (exp_before) {
            offer(c, watch, now, LookKind::EXP, *exp_before);
        }
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::err, "Could not hand a look over for learning", e);
    }
}

} // namespace tracker
