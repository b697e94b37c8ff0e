#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the simulated game shows: EXP within the level, the level and the map. Pure logic, so the
// drawing and the timers stay thin.
class HudState {
public:
    using ExpNeeded = std::function<std::int64_t(int level)>;

    HudState(ExpNeeded exp_needed, int level, std::int64_t exp, std::string map,
             std::vector<std::string> maps);

    // Adds EXP; passing the level's requirement levels up and carries the rest over.
    void gain(std::int64_t amount);
    void level_up();
    // Moves to `level` (clamped to 1..200) with EXP 0, as a level-up that may skip levels.
    void jump_to_level(int level);
    // The next map of the list (wrapping), or the first one when the current map is not listed.
    void next_map();

    int level() const { return level_; }
    std::int64_t exp() const { return exp_; }
    const std::string& map() const { return map_; }

    // "12345678[45.67%]": the number the game prints on its EXP bar.
    std::string exp_text() const;
    // Share of the level reached, 0..1, for the bar fill.
    double fill() const;

private:
    ExpNeeded exp_needed_;
    int level_;
    std::int64_t exp_;
    std::string map_;
    std::vector<std::string> maps_;
};
