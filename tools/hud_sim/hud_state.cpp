/*
 * Holds the EXP counted within the current level and turns it into level-ups, a bar share and the
 * printed text. The requirement comes from the callback, asked again for the level at hand. At
 * level 200 EXP still adds up, and fill() caps the share at 1.
 */
#include "hud_state.h"

#include <algorithm>
#include <cstdio>

HudState::HudState(ExpNeeded exp_needed, int level, std::int64_t exp, std::string map,
                   std::vector<std::string> maps)
    : exp_needed_(std::move(exp_needed)), level_(std::clamp(level, 1, 200)),
      exp_(std::max<std::int64_t>(exp, 0)), map_(std::move(map)), maps_(std::move(maps)) {}

void HudState::gain(std::int64_t amount) {
    exp_ += amount;
    // One gain may pass several levels: with 90 EXP, a gain of 200 and requirements of 100 and
    // 150, 290 becomes 190, then 40.
    for (;;) {
        std::int64_t needed = exp_needed_(level_);
        if (needed <= 0 || exp_ < needed || level_ >= 200) {
            break;
        }
        exp_ -= needed;
        ++level_;
    }
}

void HudState::level_up() {
    if (level_ < 200) {
        ++level_;
    }
    exp_ = 0;
}

void HudState::jump_to_level(int level) {
    level_ = std::clamp(level, 1, 200);
    exp_ = 0;
}

void HudState::next_map() {
    if (maps_.empty()) {
        return;
    }
    auto it = std::find(maps_.begin(), maps_.end(), map_);
    map_ = (it == maps_.end() || std::next(it) == maps_.end()) ? maps_.front() : *std::next(it);
}

double HudState::fill() const {
    std::int64_t needed = exp_needed_(level_);
    if (needed <= 0) {
        return 0.0;
    }
    return std::clamp(static_cast<double>(exp_) / static_cast<double>(needed), 0.0, 1.0);
}

std::string HudState::exp_text() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld[%.2f%%]", static_cast<long long>(exp_), fill() * 100.0);
    return buf;
}
