#pragma once

#include <array>
#include <string_view>

namespace tracker {

// The columns of the session log "exp_sessions.csv", in the order the tracker writes them. The
// session report reads the same file, so both take them from here.
inline constexpr std::array<std::string_view, 8> CSV_COLUMNS = {
    "date", "start_time", "end_time", "duration_min", "map", "level", "exp_gained", "exp_per_hour"};

} // namespace tracker
