/*
 * Turns epoch seconds into local calendar fields and prints those fields as text; the time-zone
 * step itself is left to local_broken_down_time.
 */
#include "tracker/local_time.h"

#include <cmath>
#include <cstdio>

namespace tracker {

std::string LocalTime::date_text() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

std::string LocalTime::time_text() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

LocalTime local_time(double epoch_seconds) {
    LocalTime result;
    // Far beyond any real clock; keeps the conversion to an integer defined.
    if (!std::isfinite(epoch_seconds) || std::fabs(epoch_seconds) > 1e15) {
        return result;
    }
    double whole = std::floor(epoch_seconds);
    double micros = std::nearbyint((epoch_seconds - whole) * 1e6);
    // A fraction of 0.9999997 rounds to 1000000 microseconds and carries into the next second;
    // 0.9999994 gives 999999 and is dropped.
    if (micros >= 1e6) {
        whole += 1.0;
    }
    if (!local_broken_down_time(static_cast<long long>(whole), result)) {
        return LocalTime{};
    }
    return result;
}

} // namespace tracker
