#pragma once

#include <cstdint>
#include <optional>
#include <string>

// How long a logged session lasted, from what its row says about it.
//
// A row tells its length three ways, each to its own precision:
// - its start and end times of day, whole seconds with the fraction dropped (within 1 s), and
//   only a time of day, so a session past midnight or longer than a day needs the other clues;
// - duration_min, rounded to a tenth of a minute (within 3 s);
// - exp_gained over exp_per_hour: the rate was truncated to a whole number, so this gives the
//   length to a small fraction of a second whenever EXP was gained.
// The length is the middle of the range that the clues agree on. So the report's rate for a
// session, EXP over that length, truncates to the row's own exp_per_hour.
namespace report {

struct LengthClues {
    std::optional<int> start_seconds; // local time of day; nothing when it could not be read
    std::optional<int> end_seconds;
    std::optional<double> duration_min; // nothing when it could not be read
    std::int64_t exp_gained = 0;
    std::int64_t exp_per_hour = 0;
};

struct SessionLength {
    std::optional<double> seconds; // nothing when the clues contradict each other or there are none
    std::string problem;           // why there is no length, for the list of skipped rows
};

// When the times of day disagree with the other two clues, the other two decide: the clock may
// have been changed during the session (daylight saving time). When duration_min disagrees with
// the other two, they decide. When the rate disagrees with the time, or two clues disagree and
// there is no third, the row is damaged and has no length.
SessionLength session_length(const LengthClues& clues);

} // namespace report
