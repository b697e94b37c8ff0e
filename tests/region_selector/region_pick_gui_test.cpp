// The region commands run for real on the X display: a stand-in main window hides, the overlay
// takes xdotool drags and keys, and the lines, the saved configuration and the screen are checked.
#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "temp_dir.h"
#include "x11_driver.h"

using namespace x11_driver;

namespace {

const std::string OVERLAY_TITLE = "Select region";

// White prompt text around 5 % of the height, near the middle.
bool prompt_shown(const QImage& shot) {
    for (int y = shot.height() * 3 / 100; y < shot.height() * 7 / 100; ++y) {
        for (int x = shot.width() / 2 - 300; x < shot.width() / 2 + 300; ++x) {
            if (qGray(shot.pixel(x, y)) > 200) {
                return true;
            }
        }
    }
    return false;
}

nlohmann::json saved_config(const TempDir& dir) {
    std::ifstream in(dir / "exp_tracker_config.json");
    if (!in) {
        return nullptr;
    }
    return nlohmann::json::parse(in);
}

class RegionPickGui : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_display()) {
            GTEST_SKIP() << "needs an X display (DISPLAY)";
        }
    }

    // Starts the host with one command and waits until the overlay is up and has the keyboard.
    std::unique_ptr<Child> start(const std::string& command, const std::vector<std::string>& env = {}) {
        auto child = std::make_unique<Child>(
            QStringLiteral(REGION_PICK_HOST),
            QStringList{QString::fromStdString(command), QString::fromStdString(dir.path().string())}, env);
        EXPECT_TRUE(child->wait_for_line("MAIN HIDDEN")) << child->error_output();
        overlay = wait_for_window(OVERLAY_TITLE).value_or("");
        EXPECT_FALSE(overlay.empty()) << "overlay did not appear";
        EXPECT_TRUE(wait_for_focus(overlay)) << "overlay did not get the keyboard";
        // Like a person, act only once the prompt can be seen.
        EXPECT_TRUE(prompt_shown(wait_for_screen(prompt_shown))) << "overlay prompt not drawn";
        return child;
    }

    // Waits for the host's end and checks that the overlay is gone and the main window came back
    // while the event loop kept running.
    void finish(Child& child) {
        ASSERT_TRUE(child.wait_finished()) << "host did not end: " << child.error_output();
        EXPECT_EQ(child.exit_code(), 0);
        EXPECT_TRUE(wait_until_gone(OVERLAY_TITLE));
        const auto shown = child.wait_for_line("MAIN SHOWN");
        ASSERT_TRUE(shown);
        EXPECT_NE(*shown, "MAIN SHOWN ticks=0") << "timers stopped while the overlay was up";
    }

    TempDir dir;
    std::string overlay;
};

struct DragCase {
    int x1, y1, x2, y2;
};

TEST_F(RegionPickGui, DragInEveryDirectionSavesTheSameRegion) {
    const DragCase cases[] = {
        {100, 200, 400, 260}, {400, 260, 100, 200}, {400, 200, 100, 260}, {100, 260, 400, 200}};
    for (const DragCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
        auto host = start("exp");
        drag(c.x1, c.y1, c.x2, c.y2);
        finish(*host);
        EXPECT_EQ(host->lines_with("HISTORY: "),
                  (std::vector<std::string>{"HISTORY: Drag to select the EXP number region...",
                                            "HISTORY: EXP region saved: (100,200) 300x60px"}));
        EXPECT_EQ(saved_config(dir)["capture_region"],
                  (nlohmann::json{{"left", 100}, {"top", 200}, {"width", 300}, {"height", 60}}));
        // Only the map command touches the map label.
        EXPECT_TRUE(host->lines_with("MAP LABEL").empty());
        EXPECT_EQ(host->lines_with("END MAP LABEL: "),
                  std::vector<std::string>{"END MAP LABEL: Old Map Name"});
    }
}

TEST_F(RegionPickGui, SidesOfTenPixelsOrLessCountAsCancelled) {
    struct SizeCase {
        DragCase drag;
        std::string line;
    };
    const SizeCase cases[] = {
        {{500, 500, 511, 511}, "HISTORY: Level region saved: (500,500) 11x11px"},
        {{500, 500, 510, 700}, "HISTORY: Level region selection cancelled."},
        {{500, 500, 700, 510}, "HISTORY: Level region selection cancelled."},
        {{500, 500, 500, 500}, "HISTORY: Level region selection cancelled."},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::filesystem::remove(dir / "exp_tracker_config.json");
        auto host = start("level");
        drag(c.drag.x1, c.drag.y1, c.drag.x2, c.drag.y2);
        finish(*host);
        EXPECT_EQ(host->lines_with("HISTORY: ").back(), c.line);
        const bool accepted = c.line.find("saved") != std::string::npos;
        EXPECT_EQ(saved_config(dir).is_null(), !accepted) << "a cancelled selection must not save";
    }
}

TEST_F(RegionPickGui, MapRegionResetsTheMapLabel) {
    auto host = start("map");
    drag(1200, 40, 1400, 70);
    finish(*host);
    EXPECT_EQ(host->lines_with("HISTORY: "),
              (std::vector<std::string>{"HISTORY: Drag to select the map name region...",
                                        "HISTORY: Map region saved: (1200,40) 200x30px"}));
    EXPECT_EQ(host->lines_with("END MAP LABEL: "),
              std::vector<std::string>{"END MAP LABEL: (click READ MAP)"});
    EXPECT_EQ(saved_config(dir)["map_region"],
              (nlohmann::json{{"left", 1200}, {"top", 40}, {"width", 200}, {"height", 30}}));
}

TEST_F(RegionPickGui, EscapeBeforeOrDuringADragCancels) {
    {
        auto host = start("map");
        key("Escape");
        finish(*host);
        EXPECT_EQ(host->lines_with("HISTORY: ").back(), "HISTORY: Map region selection cancelled.");
        EXPECT_EQ(host->lines_with("END MAP LABEL: "),
                  std::vector<std::string>{"END MAP LABEL: Old Map Name"});
    }
    {
        auto host = start("exp");
        mouse_move(300, 300);
        mouse_down();
        mouse_move(500, 450);
        key("Escape");
        finish(*host);
        mouse_up();
        EXPECT_EQ(host->lines_with("HISTORY: ").back(), "HISTORY: EXP region selection cancelled.");
    }
    EXPECT_TRUE(saved_config(dir).is_null());
}

TEST_F(RegionPickGui, ReleaseWithoutPressIsIgnored) {
    // The button goes down before the overlay exists, so the overlay sees only the release.
    mouse_move(700, 700);
    mouse_down();
    auto host = start("exp");
    mouse_up();
    // The overlay is still waiting: a real drag afterwards is the one that counts.
    drag(600, 600, 650, 640);
    finish(*host);
    EXPECT_EQ(host->lines_with("HISTORY: ").back(), "HISTORY: EXP region saved: (600,600) 50x40px");
}

TEST_F(RegionPickGui, OverlayShowsTheDimmedScreenWithPromptAndGreenBand) {
    // A grey screen: without a compositor the overlay must still show it, under 25 % black.
    paint_root(0x808080);
    struct RootBack {
        ~RootBack() { paint_root(0x000000); }
    } root_back;
    const QRgb dimmed = qRgb(0x60, 0x60, 0x60);
    auto host = start("exp");
    // The overlay is mapped before it has painted: wait for its first picture.
    const QImage before =
        wait_for_screen([&](const QImage& shot) { return shot.pixel(900, 700) == dimmed; }, 30s);
    const Geometry g = window_geometry(overlay);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, before.width());
    EXPECT_EQ(g.height, before.height());
    EXPECT_EQ(before.pixel(900, 700), dimmed) << "the screen under the overlay is not shown dimmed";

    // The prompt: white text on black, centred, its middle at 5 % of the height.
    int min_x = before.width(), max_x = -1, min_y = before.height(), max_y = -1;
    for (int y = 0; y < before.height() / 5; ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (qGray(before.pixel(x, y)) > 128) {
                min_x = std::min(min_x, x), max_x = std::max(max_x, x);
                min_y = std::min(min_y, y), max_y = std::max(max_y, y);
            }
        }
    }
    ASSERT_GE(max_x, 0) << "no prompt text seen";
    EXPECT_NEAR((min_x + max_x) / 2.0, before.width() / 2.0, 4);
    EXPECT_NEAR((min_y + max_y) / 2.0, before.height() * 0.05, 6);

    mouse_move(300, 300);
    mouse_down();
    mouse_move(450, 330);
    mouse_move(600, 360);
    // Waits for the band of the last position: a look in between may show the one before.
    const QRgb green = qRgb(0x00, 0xff, 0x88);
    const auto band_drawn = [&](const QImage& shot) { return shot.pixel(450, 360) == green; };
    const QImage during = wait_for_screen(band_drawn);
    EXPECT_TRUE(band_drawn(during)) << "bottom edge of the band is not #00ff88";
    EXPECT_EQ(during.pixel(450, 300), green) << "top edge";
    EXPECT_EQ(during.pixel(600, 330), green) << "right edge";
    EXPECT_EQ(during.pixel(450, 330), dimmed) << "the band has no fill";
    mouse_up();
    finish(*host);
    EXPECT_EQ(host->lines_with("HISTORY: ").back(), "HISTORY: EXP region saved: (300,300) 300x60px");
}

// A band larger than an EXP number can be turns red and is not taken; the overlay stays for the
// next drag, and only that one is saved.
TEST_F(RegionPickGui, RegionLargerThanItsKindIsRefusedWhileDragged) {
    auto host = start("exp");
    mouse_move(100, 100);
    mouse_down();
    mouse_move(700, 300);
    mouse_move(1300, 500);
    const QRgb red = qRgb(0xff, 0x40, 0x40);
    const auto red_band = [&](const QImage& shot) { return shot.pixel(700, 500) == red; };
    EXPECT_TRUE(red_band(wait_for_screen(red_band))) << "the band of a region too large is not red";
    mouse_up();
    drag(600, 600, 900, 640);
    finish(*host);
    EXPECT_EQ(host->lines_with("HISTORY: "),
              (std::vector<std::string>{"HISTORY: Drag to select the EXP number region...",
                                        "HISTORY: EXP region saved: (600,600) 300x40px"}));
    EXPECT_EQ(saved_config(dir)["capture_region"],
              (nlohmann::json{{"left", 600}, {"top", 600}, {"width", 300}, {"height", 40}}));
}

TEST_F(RegionPickGui, ScaledDisplayGivesPhysicalPixels) {
    // Qt works in logical pixels here (1920 / 1.5 = 1280 wide); the region must still be physical.
    // Qt hands over whole logical pixels, so the points are chosen to lie on them.
    auto host = start("exp", {"QT_SCALE_FACTOR=1.5"});
    drag(99, 201, 402, 264);
    finish(*host);
    EXPECT_EQ(host->lines_with("HISTORY: ").back(), "HISTORY: EXP region saved: (99,201) 303x63px");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
