#pragma once

#include <string>

#include "report/statistics.h"

// The report as one self-contained HTML page: inline style and SVG, no scripts, no links out.
namespace report {

// `source_name` names the session log in the page's footer (any text; it is escaped like every other
// text from the log).
std::string render_html(const Report& report, const std::string& source_name);

} // namespace report
