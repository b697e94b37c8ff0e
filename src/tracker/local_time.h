#pragma once

#include <string>

namespace tracker {

// A moment as the machine's local calendar date and time of day, whole seconds.
struct LocalTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    std::string date_text() const; // "%Y-%m-%d"
    std::string time_text() const; // "%H:%M:%S"
};

// Converts seconds since the epoch in the machine's time zone at this moment. The fraction is
// rounded to microseconds first, then dropped. A time the system cannot convert gives the epoch.
LocalTime local_time(double epoch_seconds);

// Platform part: the local broken-down time of whole seconds; false when it cannot be converted.
bool local_broken_down_time(long long whole_seconds, LocalTime& out);

} // namespace tracker
