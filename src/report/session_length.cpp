#include "report/session_length.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace report {
namespace {

constexpr double DAY_SECONDS = 86400.0;
// Each tolerance has 1 ms more for the tracker's rounding of times to microseconds and for the
// decimal text of duration_min.
constexpr double STAMP_TOLERANCE = 1.001;   // each time of day lost its fraction of a second
constexpr double MINUTES_TOLERANCE = 3.001; // rounded to a tenth of a minute

constexpr const char* RATE_MISMATCH = "exp_per_hour does not match exp_gained over the session's time";
constexpr const char* TIMES_MISMATCH = "start_time to end_time does not match duration_min";

// A closed range of lengths in seconds.
struct Range {
    double low = 0.0;
    double high = 0.0;

    double middle() const { return (low + high) / 2.0; }
};

std::optional<Range> overlap(const std::optional<Range>& a, const std::optional<Range>& b) {
    if (!a || !b) {
        return std::nullopt;
    }
    Range both{std::max(a->low, b->low), std::min(a->high, b->high)};
    if (both.low > both.high) {
        return std::nullopt;
    }
    return both;
}

// The lengths over which exp_gained truncates to exp_per_hour. No clue without a rate: the tracker
// writes 0 both below 5 s and below 1 EXP per hour.
std::optional<Range> rate_range(const LengthClues& clues) {
    if (clues.exp_gained <= 0 || clues.exp_per_hour <= 0) {
        return std::nullopt;
    }
    double exp_seconds = static_cast<double>(clues.exp_gained) * 3600.0;
    double rate = static_cast<double>(clues.exp_per_hour);
    return Range{exp_seconds / (rate + 1.0), exp_seconds / rate};
}

std::optional<Range> minutes_range(const LengthClues& clues) {
    if (!clues.duration_min) {
        return std::nullopt;
    }
    double seconds = *clues.duration_min * 60.0;
    return Range{std::max(0.0, seconds - MINUTES_TOLERANCE), seconds + MINUTES_TOLERANCE};
}

// From the times of day. The date is the start's, so an end before the start is on the next day;
// `guide`, a length from another clue, tells how many whole days a session longer than a day had.
std::optional<Range> stamp_range(const LengthClues& clues, std::optional<double> guide) {
    if (!clues.start_seconds || !clues.end_seconds) {
        return std::nullopt;
    }
    double span = static_cast<double>(*clues.end_seconds - *clues.start_seconds);
    if (span < 0.0) {
        span += DAY_SECONDS;
    }
    if (guide) {
        span += std::max(0.0, std::round((*guide - span) / DAY_SECONDS)) * DAY_SECONDS;
    }
    return Range{std::max(0.0, span - STAMP_TOLERANCE), span + STAMP_TOLERANCE};
}

SessionLength length_of(const Range& range) {
    return {range.middle(), {}};
}

} // namespace

SessionLength session_length(const LengthClues& clues) {
    if (clues.exp_per_hour > 0 && clues.exp_gained <= 0) {
        return {std::nullopt, RATE_MISMATCH};
    }
    std::optional<Range> rate = rate_range(clues);
    std::optional<Range> minutes = minutes_range(clues);
    // duration_min before the rate: a rate cut off in its last digits must not pick the days.
    std::optional<double> guide;
    if (rate || minutes) {
        guide = minutes ? minutes->middle() : rate->middle();
    }
    std::optional<Range> stamps = stamp_range(clues, guide);
    if (!stamps && !minutes) {
        return {std::nullopt, "no readable start_time, end_time or duration_min"};
    }

    std::vector<Range> clues_given;
    for (const auto& clue : {stamps, minutes, rate}) {
        if (clue) {
            clues_given.push_back(*clue);
        }
    }
    std::optional<Range> agreed = clues_given.front();
    for (const Range& clue : clues_given) {
        agreed = overlap(agreed, clue);
    }
    if (agreed) {
        return length_of(*agreed);
    }
    if (auto real_time = overlap(rate, minutes)) {
        return length_of(*real_time); // the times of day are off: the clock changed meanwhile
    }
    if (auto to_the_second = overlap(rate, stamps)) {
        return length_of(*to_the_second);
    }
    return {std::nullopt, rate ? RATE_MISMATCH : TIMES_MISMATCH};
}

} // namespace report
