/*
 * Fills the calendar fields through localtime_r, whose tm counts years from 1900 and months from
 * 0, hence the two additions.
 */
#include <ctime>

#include "tracker/local_time.h"

namespace tracker {

bool local_broken_down_time(long long whole_seconds, LocalTime& out) {
    std::time_t t = static_cast<std::time_t>(whole_seconds);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) {
        return false;
    }
    out = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
}

} // namespace tracker
