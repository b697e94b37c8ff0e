#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/statistics.h"

// The page's charts as inline SVG, so the page needs nothing from outside.
namespace report {

// The colour of the map at `rank` in the overall ranking; the same in every chart and the legend.
std::string map_colour(std::size_t rank);

// Horizontal bars of EXP per hour for the first `max_bars` maps of `ranking`. Empty for no maps.
std::string ranking_chart_svg(const std::vector<MapStats>& ranking, std::size_t max_bars);

// Every session as a dot: start date and time across, logged EXP per hour up, coloured by map.
// Empty for no sessions.
std::string timeline_svg(const std::vector<TimelinePoint>& points);

} // namespace report
