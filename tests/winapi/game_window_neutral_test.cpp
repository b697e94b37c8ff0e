#include "winapi/game_window.h"

#include <gtest/gtest.h>

// Without a display system of its own the locator answers so that the rest of the program runs unchanged,
// whatever windows exist.
TEST(GameWindowElsewhere, GivesTheNeutralAnswers) {
    for (const char* title : {"Velmorra", "", "Window_Magpie_1"}) {
        SCOPED_TRACE(title);
        EXPECT_FALSE(winapi::is_game_or_magpie_visible(title));
        EXPECT_TRUE(winapi::is_game_foreground(title));
        EXPECT_FALSE(winapi::find_game_window_rect(title).has_value());
    }
}
