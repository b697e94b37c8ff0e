#include "winapi/game_window.h"
#include "winapi/process_setup.h"

#include "log_capture.h"

#include <gtest/gtest.h>

// Off Windows the locator answers so that the rest of the program runs unchanged, whatever
// windows exist, and the process set-up does nothing.
TEST(GameWindowElsewhere, GivesTheNeutralAnswers) {
    for (const char* title : {"Velmorra", "", "Window_Magpie_1"}) {
        SCOPED_TRACE(title);
        EXPECT_FALSE(winapi::is_game_or_magpie_visible(title));
        EXPECT_TRUE(winapi::is_game_foreground(title));
        EXPECT_FALSE(winapi::find_game_window_rect(title).has_value());
    }
}

TEST(ProcessSetupElsewhere, DoesNothingAndLogsNothing) {
    LogCapture log;
    winapi::init_process();
    EXPECT_TRUE(log.lines().empty());
}
