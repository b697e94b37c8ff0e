/*
 * Builds two charts as SVG text: a bar per map for its EXP per hour, and a dot per session over
 * time. Each function first scans its data for the extremes that set the scale, then appends
 * elements to one string. The timeline settles its padded time range and rounded rate axis before
 * it uses its two mapping lambdas, which read those limits by reference. Colours come from a map's
 * rank, so bars and dots agree only when the bar chart is given the overall ranking in its own
 * order.
 */
#include "report/svg_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>

#include "report/civil_time.h"
#include "report/text_format.h"
#include "tracker/format.h"

namespace report {
namespace {

constexpr const char* PALETTE[] = {"#4e79a7", "#f28e2b", "#e15759", "#59a14f", "#b07aa1", "#edc948",
                                   "#76b7b2", "#ff9da7", "#9c755f", "#2f4b7c", "#a05195", "#6b8e23"};
constexpr std::size_t PALETTE_SIZE = std::size(PALETTE);

constexpr double CHART_WIDTH = 760.0;
constexpr std::size_t LABEL_CHARS = 30;

// Coordinates are cut to a tenth of a unit, which keeps the markup short. SVG needs a point as the
// decimal separator, and snprintf takes the separator from the C locale.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// 1, 2 or 5 times a power of ten, at least `raw`: tick steps a reader can add up.
double nice_step(double raw) {
    // Zero, negative and NaN input all fail the first test, and log10 has no usable answer for
    // them. A timeline whose rates are all zero ends up here and gets a step of 1.
    if (!(raw > 0.0) || !std::isfinite(raw)) {
        return 1.0;
    }
    // For a raw step of 246,913.4 the power is 100,000; the factors 1 and 2 fall short, so the
    // step becomes 500,000.
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw) {
            return factor * power;
        }
    }
    return 10.0 * power;
}

std::string minute_label(double minute, bool with_time) {
    auto whole = static_cast<std::int64_t>(std::floor(minute));
    // Integer division rounds toward zero, so negative minutes are shifted first to round down.
    // Minute -1 gives day -1 and, below, minute 1439 of that day, which is 23:59.
    std::int64_t day = whole >= 0 ? whole / 1440 : (whole - 1439) / 1440;
    std::string label = format_date(date_from_days(day));
    if (with_time) {
        int minute_of_day = static_cast<int>(whole - day * 1440);
        // Drops the first five characters of the date and keeps the first five of the time, so it
        // depends on the fixed layout of both formatters.
        label = label.substr(5) + " " + format_time_of_day(minute_of_day * 60).substr(0, 5);
    }
    return label;
}

} // namespace

// Ranks count from 0. The first rank past the palette gets hue 20, the next 157.508, written as
// 158.
std::string map_colour(std::size_t rank) {
    if (rank < PALETTE_SIZE) {
        return PALETTE[rank];
    }
    // Beyond the palette: hues spread by the golden angle stay apart from their neighbours.
    double hue = std::fmod(static_cast<double>(rank - PALETTE_SIZE) * 137.508 + 20.0, 360.0);
    char text[48];
    std::snprintf(text, sizeof text, "hsl(%.0f,55%%,45%%)", hue);
    return text;
}

std::string ranking_chart_svg(const std::vector<MapStats>& ranking, std::size_t max_bars) {
    std::size_t bars = std::min(ranking.size(), max_bars);
    if (bars == 0) {
        return {};
    }
    constexpr double ROW = 24.0;
    constexpr double LABEL_WIDTH = 230.0;
    // The 110 units left over on the right hold the figure written after the longest bar.
    constexpr double BAR_SPACE = CHART_WIDTH - LABEL_WIDTH - 110.0;
    double best = 0.0;
    for (std::size_t i = 0; i < bars; ++i) {
        best = std::max(best, ranking[i].exp_per_hour.value_or(0.0));
    }
    double height = ROW * static_cast<double>(bars) + 8.0;
    std::string svg = "<svg id=\"ranking-chart\" class=\"chart\" width=\"" + number(CHART_WIDTH) +
                      "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(CHART_WIDTH) + " " +
                      number(height) + "\" role=\"img\" aria-label=\"EXP per hour by map\">\n";
    for (std::size_t i = 0; i < bars; ++i) {
        const MapStats& map = ranking[i];
        double rate = map.exp_per_hour.value_or(0.0);
        // Bars are relative to the best map shown: with a best of 2,000,000, a rate of 500,000 is
        // 105 of the 420 units long. The minimum of 1 keeps a bar visible for a tiny or absent
        // rate, and the test on `best` avoids dividing by zero.
        double length = best > 0.0 ? std::max(1.0, rate / best * BAR_SPACE) : 1.0;
        double y = 4.0 + ROW * static_cast<double>(i);
        std::string name = html_escape(map.map);
        svg += "<g><title>" + name + ": " + tracker::fmt_num(rate) + " EXP/hr</title>";
        // The name is shortened before it is escaped; the other way round, the cut could fall
        // inside an entity and leave broken markup.
        svg += "<text x=\"" + number(LABEL_WIDTH - 8.0) + "\" y=\"" + number(y + 15.0) +
               "\" text-anchor=\"end\">" + html_escape(shorten(map.map, LABEL_CHARS)) + "</text>";
        svg += "<rect class=\"bar\" x=\"" + number(LABEL_WIDTH) + "\" y=\"" + number(y + 2.0) +
               "\" width=\"" + number(length) + "\" height=\"" + number(ROW - 6.0) + "\" fill=\"" +
               map_colour(i) + "\"/>";
        svg += "<text x=\"" + number(LABEL_WIDTH + length + 6.0) + "\" y=\"" + number(y + 15.0) + "\">" +
               (map.exp_per_hour ? tracker::fmt_num(rate) : std::string("\xE2\x80\x94")) + "</text></g>\n";
    }
    svg += "</svg>\n";
    return svg;
}

std::string timeline_svg(const std::vector<TimelinePoint>& points) {
    if (points.empty()) {
        return {};
    }
    constexpr double HEIGHT = 340.0;
    constexpr double LEFT = 90.0;
    constexpr double RIGHT = 40.0;
    constexpr double TOP = 12.0;
    constexpr double BOTTOM = 40.0;
    constexpr int X_TICKS = 6;
    constexpr int Y_TICKS = 5;

    auto [first, last] = std::minmax_element(
        points.begin(), points.end(), [](const auto& a, const auto& b) { return a.minute < b.minute; });
    double x_min = first->minute;
    double x_max = last->minute;
    if (x_max - x_min < 60.0) {
        // One session, or all within an hour: give the dots room instead of dividing by zero.
        x_min -= 30.0;
        x_max += 30.0;
    }
    // A margin so the first and last dots are drawn whole.
    double margin = (x_max - x_min) * 0.02;
    x_min -= margin;
    x_max += margin;
    std::int64_t top_rate = 0;
    for (const TimelinePoint& p : points) {
        top_rate = std::max(top_rate, p.rate);
    }
    double y_step = nice_step(static_cast<double>(top_rate) / Y_TICKS);
    // Rounds the axis up to a whole number of steps: a top rate of 1,234,567 with a step of
    // 500,000 gives 1,500,000. The floor of 1 keeps the axis above zero when all rates are zero,
    // since y_of divides by it.
    double y_max = y_step * std::ceil(std::max(1.0, static_cast<double>(top_rate)) / y_step);

    const double plot_w = CHART_WIDTH - LEFT - RIGHT;
    const double plot_h = HEIGHT - TOP - BOTTOM;
    auto x_of = [&](double minute) { return LEFT + (minute - x_min) / (x_max - x_min) * plot_w; };
    // SVG's y grows downwards, so the rate is subtracted: rate 0 lies at 300 and y_max at 12.
    auto y_of = [&](double rate) { return TOP + plot_h - rate / y_max * plot_h; };

    std::string svg = "<svg id=\"timeline\" class=\"chart\" width=\"" + number(CHART_WIDTH) + "\" height=\"" +
                      number(HEIGHT) + "\" viewBox=\"0 0 " + number(CHART_WIDTH) + " " + number(HEIGHT) +
                      "\" role=\"img\" aria-label=\"Sessions over time by EXP per hour\">\n";
    // Grid and labels.
    int y_ticks = static_cast<int>(std::lround(y_max / y_step));
    for (int i = 0; i <= y_ticks; ++i) {
        double rate = y_step * i;
        double y = y_of(rate);
        svg += "<line class=\"grid\" x1=\"" + number(LEFT) + "\" y1=\"" + number(y) + "\" x2=\"" +
               number(CHART_WIDTH - RIGHT) + "\" y2=\"" + number(y) + "\"/>";
        svg += "<text x=\"" + number(LEFT - 6.0) + "\" y=\"" + number(y + 4.0) + "\" text-anchor=\"end\">" +
               tracker::fmt_num(rate) + "</text>\n";
    }
    // The span includes both margins, so labels change to plain dates once the first and last dots
    // are about 2.88 days apart.
    bool with_time = x_max - x_min < 3.0 * 1440.0;
    for (int i = 0; i <= X_TICKS; ++i) {
        double minute = x_min + (x_max - x_min) * i / X_TICKS;
        double x = x_of(minute);
        svg += "<line class=\"grid\" x1=\"" + number(x) + "\" y1=\"" + number(TOP) + "\" x2=\"" + number(x) +
               "\" y2=\"" + number(TOP + plot_h) + "\"/>";
        svg += "<text x=\"" + number(x) + "\" y=\"" + number(HEIGHT - BOTTOM + 18.0) +
               "\" text-anchor=\"middle\">" + minute_label(minute, with_time) + "</text>\n";
    }
    // One path per map whose zero-length round-capped segments draw the dots: far smaller than one
    // element per session, which matters with a hundred thousand sessions.
    std::map<std::size_t, std::string> paths;
    for (const TimelinePoint& p : points) {
        char segment[64];
        // Gives a piece such as "M405.0 156.0h0": a move to the dot, then a line of no length.
        // Only the round caps set on the path below make it visible, as a disc 6 units across.
        std::snprintf(segment, sizeof segment, "M%.1f %.1fh0", x_of(p.minute),
                      y_of(static_cast<double>(p.rate)));
        paths[p.map_rank] += segment;
    }
    // The map iterates by ascending rank and SVG paints later elements on top, so where dots
    // overlap the lower-ranked map's dot covers the better one's.
    for (const auto& [rank, path] : paths) {
        svg += "<path class=\"dots\" data-rank=\"" + std::to_string(rank) + "\" fill=\"none\" stroke=\"" +
               map_colour(rank) + "\" stroke-width=\"6\" stroke-linecap=\"round\" d=\"" + path + "\"/>\n";
    }
    svg += "<text x=\"" + number(LEFT) + "\" y=\"" + number(HEIGHT - 4.0) +
           "\" class=\"axis-note\">session start (local time)</text>";
    svg += "</svg>\n";
    return svg;
}

} // namespace report
