#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tracker {

// One accepted reading: seconds since the epoch and the EXP read at that moment.
struct Sample {
    double time = 0.0;
    std::int64_t exp = 0;

    bool operator==(const Sample&) const = default;
};

// One record of the session log, its fields already in their written form where the form matters.
struct CsvRow {
    std::string date;         // local date of the start, "%Y-%m-%d"
    std::string start_time;   // local time of day of the start, "%H:%M:%S"
    std::string end_time;     // local time of day of the last sample, "%H:%M:%S"
    std::string duration_min; // minutes with exactly one decimal, ties to even ("12.5", "3.0")
    std::string map;
    int level = 0;
    std::int64_t exp_gained = 0;
    std::int64_t exp_per_hour = 0; // truncated toward zero

    bool operator==(const CsvRow&) const = default;
};

// One continuous stay on one map while readings are accepted. Its sample times are the tracker's
// clock, which no change of the system clock moves; `start_wall` is the system clock's time at the
// start, from which the row's date and times of day are written.
class MapSession {
public:
    MapSession(std::string map_name, double start_time, std::int64_t start_exp, int level,
               std::optional<double> start_wall = std::nullopt);

    // Appends the reading unless it is below 80 % of the highest EXP of the session so far.
    void add_sample(double t, std::int64_t exp);

    // Last sample's time minus the start time (0 with only the start sample).
    double duration_sec() const;
    // Last sample's EXP minus the start EXP, never below 0.
    std::int64_t exp_gained() const;
    // EXP per hour between the first and last samples; 0.0 below 5 s or 2 samples; never negative.
    double exp_per_hour() const;
    // The session-log record: the date and start from `start_wall`, the end that plus the
    // duration, converted in the machine's time zone.
    CsvRow to_csv_row() const;

    std::string map_name;
    double start_time;
    double start_wall;
    std::int64_t start_exp;
    int level;
    std::vector<Sample> samples;

private:
    std::int64_t high_mark_;
};

// Difference of two EXP values without overflow, as a magnitude.
std::uint64_t exp_distance(std::int64_t a, std::int64_t b);

} // namespace tracker
