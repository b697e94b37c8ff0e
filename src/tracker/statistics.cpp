// The texts of the statistic cards and of the OCR status line.
#include <algorithm>
#include <vector>

#include "config/settings.h"
#include "tracker/format.h"
#include "tracker/text_cut.h"
#include "tracker/tracker_engine.h"

namespace tracker {
namespace {

// Over a shorter span one gain would blow up into a huge figure: 100 EXP in 1 s would show as
// 360,000 per hour.
constexpr double MIN_RATE_SPAN_SEC = 5.0;

// Divides by the span unchecked, so both callers first make sure it is at least MIN_RATE_SPAN_SEC.
// 1,500 EXP in 300 s gives 18,000; a loss gives 0.
double hourly_rate(double t0, std::int64_t e0, double t1, std::int64_t e1) {
    double elapsed = t1 - t0;
    return std::max(0.0, (static_cast<double>(e1) - static_cast<double>(e0)) / elapsed * 3600.0);
}

std::string ocr_status_line(const std::set<ReadProblem>& problems, const std::string& exp_raw,
                            const std::string& map_raw, bool unknown_exp, bool unknown_level) {
    std::vector<std::string> parts;
    // What keeps failing comes first: the rest of the line is cut and may hide it.
    std::string failing;
    // The set iterates in sorted order, so the tags keep their places from one refresh to the
    // next.
    for (ReadProblem problem : problems) {
        failing += (failing.empty() ? "" : ", ") + read_problem_tag(problem);
    }
    if (!failing.empty()) {
        parts.push_back(failing);
    }
    if (unknown_exp || unknown_level) {
        parts.push_back(std::string("unknown char in ") +
                        (unknown_exp ? (unknown_level ? "EXP+level" : "EXP") : "level"));
    }
    if (!exp_raw.empty()) {
        parts.push_back(first_chars(exp_raw, 28));
    }
    if (!map_raw.empty()) {
        parts.push_back("map:" + first_chars(map_raw, 18));
    }
    std::string line;
    for (const std::string& part : parts) {
        line += (line.empty() ? "" : "  |  ") + part;
    }
    return line.empty() ? "(no read)" : line;
}

} // namespace

double TrackerEngine::_rolling_exp_hr() const {
    // The average since the session start wins once it spans 5 s; before that the rate comes from
    // the samples alone.
    if (session_start_time && session_start_exp && !samples.empty()) {
        const Sample& newest = samples.back();
        if (newest.time - *session_start_time >= MIN_RATE_SPAN_SEC) {
            return hourly_rate(*session_start_time, *session_start_exp, newest.time, newest.exp);
        }
    }
    if (samples.size() < 2) {
        return 0.0;
    }
    const Sample& newest = samples.back();
    // The oldest sample not above the newest: skips readings of a previous level.
    auto oldest =
        std::find_if(samples.begin(), samples.end(), [&](const Sample& s) { return s.exp <= newest.exp; });
    // The search ends at the newest sample at the latest, so `oldest` is a real element. With EXP
    // 900, 950, 20, 60 it is the 20; if only the newest matches, the span is 0 and so is the rate.
    if (!(newest.time - oldest->time >= MIN_RATE_SPAN_SEC)) {
        return 0.0;
    }
    return hourly_rate(oldest->time, oldest->exp, newest.time, newest.exp);
}

// Without a reading only the OCR line changes; the other labels keep their last text.
void TrackerEngine::_refresh(std::optional<std::int64_t> exp) {
    view_.set_lbl_ocr(
        ocr_status_line(read_problems, last_exp_raw, last_map_raw, _unknown_in_exp, _unknown_in_level));
    if (!exp) {
        return;
    }
    long long exp_needed = deps_.exp_for_level(config::character_level(cfg_));
    view_.set_lbl_curexp(fmt_num(*exp));

    std::int64_t gain = 0;
    if (session_start_exp && *exp > *session_start_exp) {
        // Two int64 values can lie further apart than INT64_MAX, so the distance is held unsigned
        // and capped before the cast.
        std::uint64_t distance = exp_distance(*exp, *session_start_exp);
        gain = distance > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                                : static_cast<std::int64_t>(distance);
    }
    view_.set_lbl_gained(fmt_num(gain));
    view_.set_lbl_session_time(session_start_time ? fmt_time(deps_.now() - *session_start_time) : "--:--:--");

    double exp_hr = _rolling_exp_hr();
    // A positive rate is also what allows the division for the time left. With 10,000 needed,
    // 4,000 held and 12,000 per hour: 120.00%/hr and 6,000 / 12,000 * 3600 = 1,800 s.
    if (exp_hr > 0) {
        double pct = exp_needed > 0 ? exp_hr / static_cast<double>(exp_needed) * 100.0 : 0.0;
        view_.set_lbl_exph(fmt_num(exp_hr) + "\n" + fixed_decimals(pct, 2) + "%/hr");
        // EXP above the level's need counts as nothing remaining, not as a negative time.
        double remaining = std::max(0.0, static_cast<double>(exp_needed) - static_cast<double>(*exp));
        view_.set_lbl_tnl(fmt_time(remaining / exp_hr * 3600.0));
    } else {
        view_.set_lbl_exph("--");
        view_.set_lbl_tnl("--:--:--");
    }
}

} // namespace tracker
