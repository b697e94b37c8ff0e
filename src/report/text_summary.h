#pragma once

#include <string>

#include "report/statistics.h"

// The report in a few plain-text lines for the console.
namespace report {

// Totals, the best maps, the time to the next level on the best one, the skipped rows and the rows
// read in part, each line ending with '\n'.
std::string render_summary(const Report& report);

} // namespace report
