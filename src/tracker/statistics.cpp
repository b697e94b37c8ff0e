// The texts of the statistic cards and of the OCR status line.
#include "tracker/statistics.h"

#include <algorithm>
#include <vector>

#include "tracker/format.h"
#include "tracker/text_cut.h"
#include "tracker/tracker_engine.h"

namespace tracker {
namespace {

constexpr double MIN_RATE_SPAN_SEC = 5.0;

// Converts both EXP values to double before subtracting, so the difference cannot overflow the
// integer type. Callers make sure the span is at least MIN_RATE_SPAN_SEC, which keeps the divisor
// above zero. Going from 1000 to 3000 EXP in 600 s gives 2000 / 600 * 3600 = 12000 per hour; a
// loss gives 0.
double hourly_rate(double t0, std::int64_t e0, double t1, std::int64_t e1) {
    double elapsed = t1 - t0;
    return std::max(0.0, (static_cast<double>(e1) - static_cast<double>(e0)) / elapsed * 3600.0);
}

} // namespace

std::string ocr_status_line(const EngineState& state) {
    const std::set<ReadProblem>& problems = state.read_problems;
    const bool unknown_exp = state._unknown_in_exp;
    const bool unknown_level = state._unknown_in_level;
    std::vector<std::string> parts;
    // What keeps failing comes first: the rest of the line is cut and may hide it.
    std::string failing;
    // The set iterates in its sorted order, so the same problems give the same text whatever order
    // they began in.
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
    if (!state.last_exp_raw.empty()) {
        parts.push_back(first_chars(state.last_exp_raw, 28));
    }
    if (!state.last_map_raw.empty()) {
        parts.push_back("map:" + first_chars(state.last_map_raw, 18));
    }
    std::string line;
    for (const std::string& part : parts) {
        line += (line.empty() ? "" : "  |  ") + part;
    }
    return line.empty() ? "(no read)" : line;
}

double rolling_exp_hr(const EngineState& state) {
    // The baseline needs both its time and its EXP. While it is younger than the minimum span,
    // control falls through to the sample buffer, which may reach further back.
    if (state.session_start_time && state.session_start_exp && !state.samples.empty()) {
        const Sample& newest = state.samples.back();
        if (newest.time - *state.session_start_time >= MIN_RATE_SPAN_SEC) {
            return hourly_rate(*state.session_start_time, *state.session_start_exp, newest.time, newest.exp);
        }
    }
    if (state.samples.size() < 2) {
        return 0.0;
    }
    const Sample& newest = state.samples.back();
    // The oldest sample not above the newest: skips readings of a previous level.
    auto oldest = std::find_if(state.samples.begin(), state.samples.end(),
                               [&](const Sample& s) { return s.exp <= newest.exp; });
    // The search cannot come up empty, since the newest sample meets its own condition; if it is
    // the only match, the span is 0 and the rate is 0. With EXP 900, 950, 10, 40 the rate runs
    // from 10 to 40.
    if (!(newest.time - oldest->time >= MIN_RATE_SPAN_SEC)) {
        return 0.0;
    }
    return hourly_rate(oldest->time, oldest->exp, newest.time, newest.exp);
}

CardTexts card_texts(const EngineState& state, std::int64_t exp, double now, long long exp_needed) {
    CardTexts texts;
    texts.curexp = fmt_num(exp);
    std::int64_t gain = 0;
    // Without a baseline, or with EXP at or below it, the gain stays 0. The distance is unsigned
    // because two signed values can lie further apart than INT64_MAX, where the gain is capped.
    if (state.session_start_exp && exp > *state.session_start_exp) {
        std::uint64_t distance = exp_distance(exp, *state.session_start_exp);
        gain = distance > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                                : static_cast<std::int64_t>(distance);
    }
    texts.gained = fmt_num(gain);
    texts.session_time = state.session_start_time ? fmt_time(now - *state.session_start_time) : "--:--:--";

    double exp_hr = rolling_exp_hr(state);
    if (exp_hr > 0) {
        // The test avoids dividing by zero when the level's need is unknown. At 12000 per hour and
        // 48000 needed, the share is 25.00; with 36000 EXP already there, 12000 remain, which
        // takes 3600 s.
        double pct = exp_needed > 0 ? exp_hr / static_cast<double>(exp_needed) * 100.0 : 0.0;
        texts.exph = fmt_num(exp_hr) + "\n" + fixed_decimals(pct, 2) + "%/hr";
        double remaining = std::max(0.0, static_cast<double>(exp_needed) - static_cast<double>(exp));
        texts.tnl = fmt_time(remaining / exp_hr * 3600.0);
    } else {
        texts.exph = "--";
        texts.tnl = "--:--:--";
    }
    return texts;
}

double TrackerEngine::_rolling_exp_hr() const {
    return rolling_exp_hr(state_);
}

// The status line is renewed even when no EXP was read; the cards then keep their previous texts.
void TrackerEngine::_refresh(std::optional<std::int64_t> exp) {
    view_.set_lbl_ocr(ocr_status_line(state_));
    if (!exp) {
        return;
    }
    const CardTexts texts =
        card_texts(state_, *exp, deps_.now(), deps_.exp_for_level(settings_.character_level()));
    view_.set_lbl_curexp(texts.curexp);
    view_.set_lbl_gained(texts.gained);
    view_.set_lbl_session_time(texts.session_time);
    view_.set_lbl_exph(texts.exph);
    view_.set_lbl_tnl(texts.tnl);
}

} // namespace tracker
