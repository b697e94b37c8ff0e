/*
 * Checks how the winapi functions find the game or Magpie window and judge the foreground, using
 * real windows on the desktop instead of mocks. A test creates TestWindow objects, asks the
 * functions about GAME, and compares the answers with the geometry it chose. ForeignProcess
 * supplies foreground windows that have another owner. The search covers the top-level windows of
 * the whole desktop, so windows live in local scope and are gone before the next test starts.
 */
#include "winapi/game_window.h"
#include "winapi/game_window_internal.h"

#include "base/logging.h"

#include "foreign_process.h"
#include "log_capture.h"
#include "test_window.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

constexpr const char* GAME = "Velmorra";

// The position and size describe the client area: TestWindow adds any frame outside it, so tests
// can expect exactly these numbers back from the locator.
TestWindow::Options game_window(int left, int top, int width, int height) {
    TestWindow::Options o;
    o.title = GAME;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    return o;
}

// Keeps the geometry helper but replaces title and class, so such a window can match by its class
// name and not by the game title.
TestWindow::Options magpie_window(int left, int top, int width, int height) {
    TestWindow::Options o = game_window(left, top, width, height);
    o.title = "Magpie";
    o.class_name = "Window_Magpie_967EB565-6F73-4E94-AE53-00CC42592A22";
    return o;
}

// The order in which the system delivers the top-level windows, as the locator sees it.
std::vector<HWND> delivery_order() {
    std::vector<HWND> windows;
    // EnumWindows takes a plain function pointer, so the lambda captures nothing and gets the
    // vector through the LPARAM.
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
            // Returning FALSE here would end the enumeration after the first window.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Gives the index in the delivery order, or order.size() when the window is not in it.
std::ptrdiff_t position_of(const std::vector<HWND>& order, const TestWindow& window) {
    return std::find(order.begin(), order.end(), static_cast<HWND>(window.handle())) - order.begin();
}

class Locator : public ::testing::Test {
protected:
    // The tests with LogCapture look for debug lines, which the logger drops at info level;
    // TearDown sets info again for the tests that follow.
    void SetUp() override { logging::log().set_level(spdlog::level::debug); }
    void TearDown() override { logging::log().set_level(spdlog::level::info); }
};

TEST_F(Locator, NothingShown) {
    EXPECT_FALSE(winapi::is_game_or_magpie_visible(GAME));
    EXPECT_FALSE(winapi::_game_window_available(GAME));
    EXPECT_FALSE(winapi::find_game_window_rect(GAME).has_value());
}

TEST_F(Locator, ClientRectangleOfTheGameInPhysicalPixels) {
    // A frame lies outside the client area, so both rounds expect 640x360 at (150, 120). A locator
    // that measured the outer window would pass bare and fail framed.
    for (const bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "framed" : "bare");
        auto options = game_window(150, 120, 640, 360);
        options.framed = framed;
        TestWindow game(options);
        const auto rect = winapi::find_game_window_rect(GAME);
        ASSERT_TRUE(rect.has_value());
        EXPECT_EQ(rect->source_label, "'Velmorra' window");
        EXPECT_EQ(rect->width, 640);
        EXPECT_EQ(rect->height, 360);
        EXPECT_EQ(rect->x, 150);
        EXPECT_EQ(rect->y, 120);
        EXPECT_TRUE(winapi::is_game_or_magpie_visible(GAME));
        EXPECT_TRUE(winapi::_game_window_available(GAME));
    }
}

// The two windows differ in size, 300x200 against 400x250, so the returned rectangle shows which
// one was chosen.
TEST_F(Locator, TwoGameWindowsTheRectangleIsTheLastDelivered) {
    TestWindow first(game_window(100, 100, 300, 200));
    TestWindow second(game_window(500, 300, 400, 250));
    // Asked from the system instead of assumed, because the enumeration order need not follow the
    // order of creation.
    const auto order = delivery_order();
    const TestWindow& last = position_of(order, first) > position_of(order, second) ? first : second;
    // A client rectangle starts at (0, 0), so right and bottom are the width and height.
    RECT client{};
    GetClientRect(static_cast<HWND>(last.handle()), &client);

    const auto rect = winapi::find_game_window_rect(GAME);
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(rect->width, client.right);
    EXPECT_EQ(rect->height, client.bottom);
    EXPECT_TRUE(winapi::is_game_or_magpie_visible(GAME));
}

TEST_F(Locator, MagpieWindowIsPreferredInEitherOrder) {
    for (const bool magpie_first : {true, false}) {
        SCOPED_TRACE(magpie_first ? "magpie created first" : "game created first");
        // Pointers let the creation order vary while both windows stay open until the end of the
        // round.
        std::unique_ptr<TestWindow> magpie;
        std::unique_ptr<TestWindow> game;
        if (magpie_first) {
            magpie = std::make_unique<TestWindow>(magpie_window(0, 0, 960, 540));
            game = std::make_unique<TestWindow>(game_window(200, 150, 480, 270));
        } else {
            game = std::make_unique<TestWindow>(game_window(200, 150, 480, 270));
            magpie = std::make_unique<TestWindow>(magpie_window(0, 0, 960, 540));
        }
        // Both rounds must give 960x540 at (0, 0); an answer of 480x270 would mean that the game
        // window won because of its place in the enumeration.
        const auto rect = winapi::find_game_window_rect(GAME);
        ASSERT_TRUE(rect.has_value());
        EXPECT_EQ(rect->source_label, "Magpie scaled window");
        EXPECT_EQ(rect->x, 0);
        EXPECT_EQ(rect->y, 0);
        EXPECT_EQ(rect->width, 960);
        EXPECT_EQ(rect->height, 540);
    }
}

TEST_F(Locator, MagpieWindowAloneWhateverTheTitle) {
    auto options = magpie_window(10, 20, 800, 450);
    // Replaces the title so that the class name alone has to make the match.
    options.title = "";
    TestWindow magpie(options);
    EXPECT_TRUE(winapi::is_game_or_magpie_visible(GAME));
    EXPECT_TRUE(winapi::_game_window_available(GAME));
    const auto rect = winapi::find_game_window_rect(GAME);
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(rect->source_label, "Magpie scaled window");
    EXPECT_EQ(rect->width, 800);
}

TEST_F(Locator, OnlyTheExactTitleAndClassPrefixMatch) {
    // The windows stay open together, so the two checks at the end cover eight near misses at
    // once: a single false match fails the test.
    std::vector<std::unique_ptr<TestWindow>> windows;
    // Extra text after or before the title, different case, and a trailing space.
    for (const char* title : {"Velmorra - Notepad", "The Velmorra", "velmorra", "VELMORRA", "Velmorra "}) {
        auto options = game_window(50, 50, 200, 100);
        options.title = title;
        windows.push_back(std::make_unique<TestWindow>(options));
    }
    // Different case, the prefix without its final underscore, and the prefix not at the start.
    for (const char* class_name : {"window_magpie_1", "Window_Magpie", "XWindow_Magpie_1"}) {
        auto options = magpie_window(60, 60, 200, 100);
        options.class_name = class_name;
        windows.push_back(std::make_unique<TestWindow>(options));
    }
    EXPECT_FALSE(winapi::is_game_or_magpie_visible(GAME));
    EXPECT_FALSE(winapi::find_game_window_rect(GAME).has_value());
}

TEST_F(Locator, TitlesAreComparedInTheirFirst255Units) {
    // The 300 characters are cut to 255 when the window's title is read, so the cut text cannot
    // equal the full title searched for.
    const std::string long_title(300, 'V');
    auto options = game_window(50, 50, 200, 100);
    options.title = long_title;
    TestWindow window(options);
    EXPECT_FALSE(winapi::is_game_or_magpie_visible(long_title));
    EXPECT_FALSE(winapi::find_game_window_rect(long_title).has_value());
    // Non-ASCII titles are compared as the UTF-16 the system holds.
    options.title = "Velmorra \xe2\x80\x93 \xc3\x9c";
    // In UTF-8 the dash takes three bytes and the accented letter two, but each is a single UTF-16
    // unit, so both sides must be converted correctly to match.
    TestWindow accented(options);
    EXPECT_TRUE(winapi::is_game_or_magpie_visible(options.title));
}

TEST_F(Locator, HiddenWindowsDoNotCount) {
    TestWindow game(game_window(100, 100, 300, 200));
    // EnumWindows delivers hidden windows too, so the locator has to leave this one out by its own
    // visibility check.
    ShowWindow(static_cast<HWND>(game.handle()), SW_HIDE);
    EXPECT_FALSE(winapi::is_game_or_magpie_visible(GAME));
    EXPECT_FALSE(winapi::find_game_window_rect(GAME).has_value());
}

// A minimised window keeps its visible style, so only a separate iconic check can tell it apart.
// The rectangle is still reported, but only its label is checked, since the client size means
// little in this state.
TEST_F(Locator, MinimisedGameIsVisibleButNotReadable) {
    TestWindow game(game_window(100, 100, 300, 200));
    game.minimise();
    ASSERT_TRUE(IsIconic(static_cast<HWND>(game.handle())));
    EXPECT_TRUE(winapi::is_game_or_magpie_visible(GAME));
    EXPECT_FALSE(winapi::_game_window_available(GAME));
    const auto rect = winapi::find_game_window_rect(GAME);
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(rect->source_label, "'Velmorra' window");
    EXPECT_FALSE(winapi::is_game_foreground(GAME));
}

TEST_F(Locator, GameInTheForeground) {
    TestWindow game(game_window(100, 100, 300, 200));
    game.bring_to_foreground();
    // The system may refuse a foreground change; stopping here keeps that from looking like a
    // locator failure.
    ASSERT_EQ(GetForegroundWindow(), static_cast<HWND>(game.handle()));
    EXPECT_TRUE(winapi::is_game_foreground(GAME));
}

TEST_F(Locator, OurWindowInTheForegroundWhileTheGameIsShown) {
    TestWindow game(game_window(100, 100, 300, 200));
    TestWindow::Options tracker_options;
    tracker_options.title = "EXP Tracker";
    // Places the tracker to the right of the game, which spans 100 to 400, so neither covers the
    // other.
    tracker_options.left = 900;
    TestWindow tracker(tracker_options);
    tracker.bring_to_foreground();
    ASSERT_EQ(GetForegroundWindow(), static_cast<HWND>(tracker.handle()));
    EXPECT_TRUE(winapi::_fg_is_our_process(tracker.handle()));
    EXPECT_TRUE(winapi::is_game_foreground(GAME));

    // With the game minimised our window alone does not open the gate.
    game.minimise();
    // Minimising can move the activation to another window, so the tracker is brought forward
    // again before the gate is asked.
    tracker.bring_to_foreground();
    LogCapture log;
    EXPECT_FALSE(winapi::is_game_foreground(GAME));
    EXPECT_TRUE(log.contains("[DEBUG] is_game_foreground: fg ok but no visible/non-iconic game window"))
        << testing::PrintToString(log.messages());
}

TEST_F(Locator, AnotherProgramInTheForeground) {
    TestWindow game(game_window(100, 100, 300, 200));
    auto foreign = ForeignProcess::with_window("Some Browser");
    // The other process takes the foreground in its own time. The owner stays 0 while no window is
    // in the foreground, as can happen during a switch, so 0 does not end the wait.
    ASSERT_TRUE(wait_until([] {
        DWORD owner = 0;
        GetWindowThreadProcessId(GetForegroundWindow(), &owner);
        return owner != GetCurrentProcessId() && owner != 0;
    }));
    HWND foreground = GetForegroundWindow();
    EXPECT_FALSE(winapi::_fg_is_our_process(foreground));

    LogCapture log;
    EXPECT_FALSE(winapi::is_game_foreground(GAME));
    EXPECT_TRUE(log.contains(
        "[DEBUG] is_game_foreground: fg='Some Browser' cls='ExptForeignWindow' not game/magpie/ours"))
        << testing::PrintToString(log.messages());
    // The game window is still there for the other questions.
    EXPECT_TRUE(winapi::is_game_or_magpie_visible(GAME));
    EXPECT_TRUE(winapi::_game_window_available(GAME));
}

// No window of this process is open here, so the foreground window's title has to open the gate,
// not its owner.
TEST_F(Locator, ForegroundWindowOfAnotherProgramTitledLikeTheGame) {
    auto foreign = ForeignProcess::with_window(GAME);
    ASSERT_TRUE(wait_until([] {
        DWORD owner = 0;
        GetWindowThreadProcessId(GetForegroundWindow(), &owner);
        return owner != GetCurrentProcessId() && owner != 0;
    }));
    EXPECT_TRUE(winapi::is_game_foreground(GAME));
}

} // namespace
