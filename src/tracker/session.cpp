/*
 * Records EXP samples for one stay on a map and derives its duration, gain, hourly rate and CSV
 * row from them. The constructor stores the start as the first sample, which is why the
 * calculations can use the last sample without checking for an empty list.
 */
#include "tracker/session.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tracker/format.h"
#include "tracker/local_time.h"

namespace tracker {
namespace {

constexpr double MIN_RATE_SPAN_SEC = 5.0;
constexpr std::int64_t INT64_MAXIMUM = std::numeric_limits<std::int64_t>::max();

// Rate in EXP per hour between two samples, 0.0 when they are less than 5 s apart.
double rate_between(const Sample& first, const Sample& last) {
    double elapsed = last.time - first.time;
    if (!(elapsed >= MIN_RATE_SPAN_SEC)) {
        return 0.0;
    }
    // Both values become doubles before subtracting, so the difference cannot overflow. A gain of
    // 1000 in 60 s gives 60000 per hour.
    double rate = (static_cast<double>(last.exp) - static_cast<double>(first.exp)) / elapsed * 3600.0;
    return std::max(0.0, rate);
}

// Truncation toward zero that saturates instead of overflowing on absurd rates.
std::int64_t truncate_rate(double rate) {
    // The limit lies just under the 64-bit maximum, so the cast below stays in range. NaN fails
    // the comparison too and gives 0.
    if (!(rate < 9.2e18)) {
        return rate > 0 ? INT64_MAXIMUM : 0;
    }
    return static_cast<std::int64_t>(std::trunc(rate));
}

} // namespace

std::uint64_t exp_distance(std::int64_t a, std::int64_t b) {
    // Unsigned arithmetic wraps by definition, and the true distance always fits in 64 bits.
    return a >= b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                  : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
}

MapSession::MapSession(std::string map_name_, double start_time_, std::int64_t start_exp_, int level_,
                       std::optional<double> start_wall_)
    : map_name(std::move(map_name_)), start_time(start_time_), start_wall(start_wall_.value_or(start_time_)),
      start_exp(start_exp_), level(level_), samples{{start_time_, start_exp_}}, high_mark_(start_exp_) {}

void MapSession::add_sample(double t, std::int64_t exp) {
    // Measured against the highest EXP accepted, not the last: with a mark of 1000, 790 is dropped
    // while 850 is kept and leaves the mark at 1000.
    if (static_cast<double>(exp) < static_cast<double>(high_mark_) * 0.8) {
        return;
    }
    samples.push_back({t, exp});
    high_mark_ = std::max(high_mark_, exp);
}

double MapSession::duration_sec() const {
    return samples.back().time - start_time;
}

std::int64_t MapSession::exp_gained() const {
    std::int64_t last = samples.back().exp;
    // Must come before exp_distance(), which has no sign and would turn a loss into a gain.
    if (last <= start_exp) {
        return 0;
    }
    std::uint64_t gain = exp_distance(last, start_exp);
    return gain > static_cast<std::uint64_t>(INT64_MAXIMUM) ? INT64_MAXIMUM : static_cast<std::int64_t>(gain);
}

double MapSession::exp_per_hour() const {
    if (samples.size() < 2) {
        return 0.0;
    }
    return rate_between(samples.front(), samples.back());
}

CsvRow MapSession::to_csv_row() const {
    LocalTime start = local_time(start_wall);
    // The end is the wall-clock start plus the sampled duration, so it marks the last accepted
    // sample, not the moment of export.
    LocalTime end = local_time(start_wall + duration_sec());
    CsvRow row;
    row.date = start.date_text();
    row.start_time = start.time_text();
    row.end_time = end.time_text();
    row.duration_min = fixed_decimals(duration_sec() / 60.0, 1);
    row.map = map_name;
    row.level = level;
    row.exp_gained = exp_gained();
    row.exp_per_hour = truncate_rate(exp_per_hour());
    return row;
}

} // namespace tracker
