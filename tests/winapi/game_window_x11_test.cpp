/*
 * Creates windows with chosen titles, classes, process ids and states through xcb, then checks
 * which of them the locator matches, which rectangle it reports and when it calls the game
 * foreground. NewWindow describes a window and make_window turns that into a window with
 * properties on the server. The helpers that change state end in sync, so the server has the
 * finished state before the locator, which is given just a title, looks at it. TearDown removes
 * what would otherwise leak into the next test. The last test does without the fixture and uses a
 * display that cannot be opened.
 */
#include "winapi/game_window.h"
#include "winapi/game_window_internal.h"

#include "base/logging.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>
#include <xcb/xcb.h>

// The locator against real windows on the display of $DISPLAY. The test runs on a display of its
// own (see CMakeLists.txt) without a window manager, so it sets the window manager's properties
// (WM_STATE, _NET_ACTIVE_WINDOW, _NET_CLIENT_LIST_STACKING) itself where a case needs them.
namespace {

struct NewWindow {
    std::string title;
    int x = 0;
    int y = 0;
    int width = 200;
    int height = 150;
    bool mapped = true;
    bool minimised = false; // unmapped with WM_STATE iconic, as a window manager leaves it
    bool ours = false;      // _NET_WM_PID of this process, else of another one
    std::string class_name = "HudSim";
};

// Owns one xcb connection per test and the windows made through it. After a skip the connection
// stays null, so helpers that use it are for test bodies only, which a skip prevents from running.
class X11Display : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display";
        }
        connection_ = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(connection_), 0);
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        // Starts from a display where no window has the focus; the foreground test relies on that
        // for its first expectation.
        set_focus(XCB_WINDOW_NONE);
    }

    void TearDown() override {
        // GoogleTest calls TearDown even after SetUp has skipped, and then there is no connection
        // to clean up.
        if (connection_ == nullptr) {
            return;
        }
        // The list still holds windows that a test destroyed itself. Destroying such an id again
        // only makes the server send an error event, which nothing here reads.
        for (const xcb_window_t window : windows_) {
            xcb_destroy_window(connection_, window);
        }
        // Properties on the root window outlive the connection. Left in place, they would make the
        // next test believe that a window manager runs.
        for (const char* name :
             {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST_STACKING", "_NET_SUPPORTING_WM_CHECK"}) {
            xcb_delete_property(connection_, screen_->root, atom(name));
        }
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                            XCB_CURRENT_TIME);
        // Waits until the server has carried out the clean-up, so that the next test does not
        // start among old windows.
        sync();
        xcb_disconnect(connection_);
    }

    // The 0 (only_if_exists) makes the server create an unknown atom, so the result can be used
    // for names that nobody has interned yet. The reply is allocated by xcb and freed here.
    xcb_atom_t atom(const std::string& name) {
        auto* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
        const xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    }

    // The count is in units of format bits, not in bytes: a pid is format 32 with count 1, a title
    // is format 8 with its length in bytes. An existing value is replaced.
    void set_property(xcb_window_t window, const std::string& name, xcb_atom_t type, int format,
                      const void* data, std::size_t count) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(name), type,
                            static_cast<std::uint8_t>(format), static_cast<std::uint32_t>(count), data);
    }

    xcb_window_t make_window(const NewWindow& wanted) {
        const xcb_window_t window = xcb_generate_id(connection_);
        // Keeps a window manager, should one run, from moving or framing the window, so the
        // coordinates the tests compare stay those asked for.
        const std::uint32_t override_redirect = 1;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root,
                          static_cast<std::int16_t>(wanted.x), static_cast<std::int16_t>(wanted.y),
                          static_cast<std::uint16_t>(wanted.width), static_cast<std::uint16_t>(wanted.height),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                          &override_redirect);
        set_property(window, "_NET_WM_NAME", atom("UTF8_STRING"), 8, wanted.title.data(),
                     wanted.title.size());
        // WM_CLASS holds two strings, instance and class, each ended by a null byte. The explicit
        // length 4 keeps the null after "hud"; with the class "HudSim" the value is 4 + 6 + 1 = 11
        // bytes.
        const std::string wm_class = std::string("hud\0", 4) + wanted.class_name + std::string(1, '\0');
        set_property(window, "WM_CLASS", XCB_ATOM_STRING, 8, wm_class.data(), wm_class.size());
        // The offset only has to give an id that differs from this process; no process with that
        // id is needed.
        const std::uint32_t pid = static_cast<std::uint32_t>(wanted.ours ? getpid() : getpid() + 100000);
        set_property(window, "_NET_WM_PID", XCB_ATOM_CARDINAL, 32, &pid, 1);
        // Minimised is tested first and wins over mapped, whose default is true. The window is
        // then never mapped, and WM_STATE alone tells it from a hidden one.
        if (wanted.minimised) {
            const std::uint32_t state[2] = {3, XCB_WINDOW_NONE};
            set_property(window, "WM_STATE", atom("WM_STATE"), 32, state, 2);
        } else if (wanted.mapped) {
            xcb_map_window(connection_, window);
        }
        windows_.push_back(window);
        sync();
        return window;
    }

    // What a running window manager announces: a check window that names itself.
    void pretend_window_manager() {
        // The check window is itself unmapped and has a title no test searches for. Both it and
        // the root must carry the property with the same id: the root leads to the window, and the
        // window's own copy shows that the id is not a stale one.
        const xcb_window_t check = make_window({.title = "wm", .mapped = false});
        set_property(check, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, 32, &check, 1);
        set_property(screen_->root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, 32, &check, 1);
        sync();
    }

    // The window must already be mapped, since the server refuses the focus to one that is not
    // viewable. XCB_WINDOW_NONE takes the focus away from all windows.
    void set_focus(xcb_window_t window) {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_NONE, window, XCB_CURRENT_TIME);
        sync();
    }

    // The server handles a connection's requests in order, so once this reply arrives everything
    // sent before it is done. The reply's content does not matter.
    void sync() {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    std::vector<xcb_window_t> windows_;
};

// Creation order puts later windows on top; the search goes from the top down.
TEST_F(X11Display, MatchesTheExactTitleOfAShownWindow) {
    struct Case {
        const char* name;
        NewWindow window;
        bool visible;
    };
    const Case cases[] = {
        {"exact title", {.title = "Velmorra"}, true},
        {"minimised counts", {.title = "Velmorra", .mapped = false, .minimised = true}, true},
        {"hidden does not", {.title = "Velmorra", .mapped = false}, false},
        {"prefix", {.title = "Velmorra - Chrome"}, false},
        {"contains", {.title = "The Velmorra"}, false},
        {"letter case", {.title = "velmorra"}, false},
        {"Magpie host, any title", {.title = "Scaled", .class_name = "Window_Magpie_967EB565"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const xcb_window_t window = make_window(c.window);
        EXPECT_EQ(winapi::is_game_or_magpie_visible("Velmorra"), c.visible);
        EXPECT_EQ(winapi::find_game_window_rect("Velmorra").has_value(), c.visible);
        // Removed before the next case, or a matching window would still be found and turn the
        // later "false" cases true.
        xcb_destroy_window(connection_, window);
        sync();
    }
    // The title equals the one searched for and the window is shown, yet at 256 characters no
    // match is expected.
    const std::string long_title(256, 'V');
    make_window({.title = long_title});
    EXPECT_FALSE(winapi::is_game_or_magpie_visible(long_title));
}

TEST_F(X11Display, FindsTheClientRectangleLastMatchWinsMagpiePreferred) {
    make_window({.title = "Velmorra", .x = 100, .y = 50, .width = 1366, .height = 768});
    make_window({.title = "Velmorra", .x = 10, .y = 20, .width = 640, .height = 480});

    auto rect = winapi::find_game_window_rect("Velmorra");
    ASSERT_TRUE(rect.has_value());
    // The bottom one of the two, in the order the search meets them.
    EXPECT_EQ(rect->x, 100);
    EXPECT_EQ(rect->y, 50);
    EXPECT_EQ(rect->width, 1366);
    EXPECT_EQ(rect->height, 768);
    EXPECT_EQ(rect->source_label, "'Velmorra' window");

    // From the top down the search now meets the 400-wide game window, this one, then the two
    // older game windows. The Magpie window is neither first nor last, so only a preference for it
    // can explain the result.
    make_window({.title = "x", .x = 5, .y = 6, .width = 300, .height = 200, .class_name = "Window_Magpie_1"});
    make_window({.title = "Velmorra", .x = 1, .y = 2, .width = 400, .height = 300});
    rect = winapi::find_game_window_rect("Velmorra");
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(rect->source_label, "Magpie scaled window");
    EXPECT_EQ(rect->x, 5);
    EXPECT_EQ(rect->width, 300);
}

TEST_F(X11Display, ForegroundIsTheGameOrOursWhileTheGameIsShown) {
    // The messages checked below are logged at debug level; the end of the test sets the level
    // back to info.
    logging::log().set_level(spdlog::level::debug);
    LogCapture log;
    const xcb_window_t ours = make_window({.title = "EXP Tracker", .ours = true});
    const xcb_window_t foreign = make_window({.title = "Editor"});
    EXPECT_FALSE(winapi::is_game_foreground("Velmorra")) << "nobody has the focus";

    set_focus(ours);
    // The window id travels in the void* that stands for a window handle; it is a number and must
    // not be dereferenced.
    EXPECT_TRUE(winapi::_fg_is_our_process(reinterpret_cast<void*>(std::uintptr_t{ours})));
    EXPECT_FALSE(winapi::is_game_foreground("Velmorra")) << "no game window";
    EXPECT_TRUE(log.contains("[DEBUG] is_game_foreground: fg ok but no visible/non-iconic game window"));

    // A minimised game counts for is_game_or_magpie_visible, but it is not enough here: with our
    // window in front, the game must really be on the screen.
    const xcb_window_t minimised = make_window({.title = "Velmorra", .mapped = false, .minimised = true});
    EXPECT_FALSE(winapi::is_game_foreground("Velmorra")) << "game minimised";
    xcb_destroy_window(connection_, minimised);

    const xcb_window_t game = make_window({.title = "Velmorra"});
    EXPECT_TRUE(winapi::is_game_foreground("Velmorra")) << "ours in front, game shown";
    set_focus(game);
    EXPECT_TRUE(winapi::is_game_foreground("Velmorra")) << "game in front";
    set_focus(foreign);
    EXPECT_FALSE(winapi::_fg_is_our_process(reinterpret_cast<void*>(std::uintptr_t{foreign})));
    EXPECT_FALSE(winapi::is_game_foreground("Velmorra")) << "another program in front";
    EXPECT_TRUE(log.contains("[DEBUG] is_game_foreground: fg='Editor' cls='HudSim' not game/magpie/ours"));

    // A window manager's active window is the answer, whatever has the input focus; the one a
    // window manager left behind when it ended is not.
    set_property(screen_->root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, 32, &game, 1);
    sync();
    EXPECT_FALSE(winapi::is_game_foreground("Velmorra"));
    pretend_window_manager();
    EXPECT_TRUE(winapi::is_game_foreground("Velmorra"));
    logging::log().set_level(spdlog::level::info);
}

TEST_F(X11Display, UsesTheWindowManagersStackingList) {
    make_window({.title = "Velmorra", .x = 30, .y = 40});
    const xcb_window_t listed = make_window({.title = "Velmorra", .x = 70, .y = 80});
    // The window manager lists only the second window: the other one is not a top-level of its.
    set_property(screen_->root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, 32, &listed, 1);
    sync();
    // Without a check window the list is ignored and both windows are searched. The last match
    // from the top down is the lower one, at x = 30; with the list in force only the window at x =
    // 70 remains.
    EXPECT_EQ(winapi::find_game_window_rect("Velmorra")->x, 30) << "no window manager runs";
    pretend_window_manager();
    const auto rect = winapi::find_game_window_rect("Velmorra");
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(rect->x, 70);
    EXPECT_EQ(rect->y, 80);
}

// With no display to ask, the foreground answer is true, whereas a working display without a game
// window gives false.
TEST(GameWindowWithoutDisplay, GivesTheNeutralAnswers) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    setenv("DISPLAY", ":65000", 1);
    EXPECT_FALSE(winapi::is_game_or_magpie_visible("Velmorra"));
    EXPECT_TRUE(winapi::is_game_foreground("Velmorra"));
    EXPECT_FALSE(winapi::find_game_window_rect("Velmorra").has_value());
    if (display != nullptr) {
        setenv("DISPLAY", saved.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

} // namespace
