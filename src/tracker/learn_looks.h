#pragma once

#include <cstdint>
#include <optional>

#include "tracker/poll_worker.h"

// Learning looks met while tracking: the poll worker's part. The poll worker only hands a capture
// over; the independent reader runs on the engine's learning thread, one job at a time, so that it
// never slows or stalls the readings.
namespace tracker {

// A capture of one kind is handed over at most this often: a look that stays unclear shows up at
// every poll, and the reader costs a few tenths of a second each time (the learner runs it at
// most a few times per look).
inline constexpr double LEARN_EVERY_SEC = 5.0;

// What one poll worker keeps between its cycles.
struct LearningWatch {
    std::optional<double> last_offer[2]; // per LookKind
};

// After the cycle's result was posted: for each read of this cycle that met a character no
// template matches clearly (`exp_before`, `level_before`: what that read was judged against, set
// only when the read ran and had a reading before), hands its capture to the learning queue,
// at most every LEARN_EVERY_SEC per kind. Each look learned is said in the history panel as
// "Learned a new look of '{c}'". Does nothing when the deps do not learn or there turned out to
// be no independent reader. Never throws.
void offer_unclear_reads(const PollWorkerContext& context, LearningWatch& watch, double now,
                         std::optional<std::int64_t> exp_before, std::optional<int> level_before);

} // namespace tracker
