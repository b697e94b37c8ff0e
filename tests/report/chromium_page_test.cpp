// The page opened in a real headless Chromium: its DOM holds the ranking table and both charts, and a
// screenshot shows them drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include <spng.h>

#include "report/session_report.h"
#include "temp_dir.h"

namespace {

const char* const CHROMIUM = "/usr/bin/chromium";
// The window size passed to Chromium is also the exact size the decoded image must have. The
// height has to leave room for the chart, the whole table and the timeline.
constexpr int SHOT_WIDTH = 1000;
constexpr int SHOT_HEIGHT = 2600;
// Drives both the generated log and the expected counts of table rows and dot groups.
constexpr int MAP_COUNT = 20;

// 600 sessions on 20 maps over 30 days at levels 30 to 79, every value fixed by the row number.
std::string many_maps_log() {
    std::string text = "date,start_time,end_time,duration_min,map,level,exp_gained,exp_per_hour\r\n";
    for (int i = 0; i < 600; ++i) {
        // 7 and 20 share no factor, so every 20 rows visit each map once and each map gets 30
        // sessions.
        int map = (i * 7) % MAP_COUNT;
        // Twelve sessions per level: row 0 is level 30 and row 599 is 30 + 49 = 79.
        int level = 30 + i / 12;
        int minutes = 5 + (i * 13) % 40;
        // The added part stays below 400,000 while maps are 1,000,000 apart, so their rates never
        // overlap and the ranking is fixed. Map 19 is the best, at 20.0 to 20.4 million.
        long long rate = 1'000'000LL * (map + 1) + (i * 7919) % 400'000;
        // Starts lie between 02:00 and 21:59 and a session lasts at most 44 minutes, so the latest
        // possible end is 22:43 and no row crosses midnight.
        int start_minute = ((i % 20) + 2) * 60 + i % 60;
        int end_minute = start_minute + minutes;
        char row[256];
        // The map name holds a comma and quotes, so it is written as a quoted field with its inner
        // quotes doubled. Twenty rows share a day, which gives days 1 to 30.
        std::snprintf(
            row, sizeof row,
            "2024-03-%02d,%02d:%02d:00,%02d:%02d:00,%d.0,\"Map %02d, \"\"deep\"\"\",%d,%lld,%lld\r\n",
            1 + i / 20, start_minute / 60, start_minute % 60, end_minute / 60, end_minute % 60, minutes, map,
            level, rate * minutes / 60, rate);
        text += row;
    }
    return text;
}

// Four bytes per pixel, row after row from the top. Width and height stay 0 unless decoding
// succeeded.
struct Rgba {
    std::vector<unsigned char> pixels;
    std::size_t width = 0;
    std::size_t height = 0;

    // Allows each channel to be off by 3 and ignores alpha. The caller must keep x and y inside
    // the image, as there is no range check.
    bool is(std::size_t x, std::size_t y, int r, int g, int b) const {
        const unsigned char* p = &pixels[(y * width + x) * 4];
        return std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3;
    }

    // The longest run of that colour in row y.
    std::size_t longest_run(std::size_t y, int r, int g, int b) const {
        std::size_t best = 0;
        std::size_t run = 0;
        for (std::size_t x = 0; x < width; ++x) {
            run = is(x, y, r, g, b) ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    }
};

// Every failing step falls through to the free and returns an image of size 0x0, which the
// caller's size check then catches. The decoder reads straight from `bytes`, so they must outlive
// the context.
Rgba decode_png(const std::string& bytes) {
    Rgba image;
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    spng_ihdr ihdr{};
    std::size_t size = 0;
    if (spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
        image.pixels.resize(size);
        if (spng_decode_image(ctx, image.pixels.data(), size, SPNG_FMT_RGBA8, 0) == 0) {
            image.width = ihdr.width;
            image.height = ihdr.height;
        }
    }
    spng_ctx_free(ctx);
    return image;
}

// Moves on by one character after a match, so overlapping matches would count too. The needles
// used here cannot overlap themselves.
std::size_t count_of(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

// Writes the log and builds the page anew for each test, in that test's own temporary folder. A
// skip or a failed assertion in `SetUp` keeps the test body from running.
class ChromiumPage : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(CHROMIUM)) {
            GTEST_SKIP() << "chromium is not installed";
        }
        dir_.write("exp_sessions.csv", many_maps_log());
        dir_.write("exp_table.json", R"({"_note": "test", "1": 1000, "199": 500000000})");
        report::ReportRequest request;
        request.csv_file = dir_ / "exp_sessions.csv";
        request.out_file = dir_ / "exp_report.html";
        request.exp_table_file = dir_ / "exp_table.json";
        auto result = report::write_session_report(request);
        ASSERT_EQ(result.status, report::ReportStatus::Written) << result.error;
        ASSERT_EQ(result.sessions, 600u);
    }

    // Runs Chromium on the page with a fresh profile; standard output goes to `out_name`.
    void run_chromium(const std::string& mode, const std::string& out_name) {
        auto profile = dir_ / ("profile-" + out_name);
        std::filesystem::create_directory(profile);
        // `timeout` ends a hung browser after 120 seconds with a nonzero status, which fails the
        // assertion below and shows the captured error output.
        std::string command = std::string("timeout 120 ") + CHROMIUM +
                              " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                              " --disable-background-networking --disable-component-update --disable-sync"
                              " --hide-scrollbars --user-data-dir=\"" +
                              profile.string() + "\" " + mode + " \"file://" +
                              (dir_ / "exp_report.html").string() + "\" >\"" + (dir_ / out_name).string() +
                              "\" 2>\"" + (dir_ / (out_name + ".err")).string() + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << TempDir::read(dir_ / (out_name + ".err"));
    }

    TempDir dir_;
};

TEST_F(ChromiumPage, DomHoldsTheRankingTableAndTheCharts) {
    run_chromium("--dump-dom", "dom.html");
    std::string dom = TempDir::read(dir_ / "dom.html");
    std::smatch table;
    // `[\s\S]` is used because a dot does not match line breaks here, and the lazy `*?` stops at
    // the first closing tag, so later tables are not counted.
    ASSERT_TRUE(std::regex_search(dom, table, std::regex("<table id=\"ranking\">[\\s\\S]*?</table>")));
    // One heading row plus one row per map.
    EXPECT_EQ(count_of(table.str(), "<tr>"), 1u + MAP_COUNT);
    // The dumped DOM is serialized again by the browser, which writes quotes in text plainly and
    // not as `&quot;`.
    EXPECT_NE(table.str().find("Map 19, \"deep\""), std::string::npos);
    EXPECT_NE(dom.find("<svg id=\"ranking-chart\""), std::string::npos);
    // The bar chart stops at 15 of the 20 maps, while the table and the timeline cover them all.
    EXPECT_EQ(count_of(dom, "class=\"bar\""), 15u);
    EXPECT_NE(dom.find("<svg id=\"timeline\""), std::string::npos);
    EXPECT_EQ(count_of(dom, "class=\"dots\""), std::size_t{MAP_COUNT});
    EXPECT_EQ(count_of(dom, "class=\"band-ranking\""), 5u);
    EXPECT_NE(dom.find("id=\"what-if-table\""), std::string::npos);
}

// Reads the picture from top to bottom: first bar, table borders, timeline grid, then the dots
// within the grid. Each search starts from what the one before it found.
TEST_F(ChromiumPage, ScreenshotShowsTheBarsTheTableAndTheTimelineDots) {
    run_chromium("--screenshot=\"" + (dir_ / "shot.png").string() +
                     "\" --window-size=" + std::to_string(SHOT_WIDTH) + "," + std::to_string(SHOT_HEIGHT),
                 "shot.txt");
    Rgba shot = decode_png(TempDir::read(dir_ / "shot.png"));
    // Must come before any pixel is read, since a failed decode leaves the size at 0.
    ASSERT_EQ(shot.width, std::size_t{SHOT_WIDTH});
    ASSERT_EQ(shot.height, std::size_t{SHOT_HEIGHT});

    // The best map's bar: a long run in the first palette colour.
    std::size_t bar_row = 0;
    for (std::size_t y = 0; y < shot.height && bar_row == 0; ++y) {
        if (shot.longest_run(y, 0x4e, 0x79, 0xa7) >= 300) {
            bar_row = y;
        }
    }
    ASSERT_GT(bar_row, 0u) << "no ranking bar drawn";

    // Below it, the ranking table's borders, then the timeline's grid lines.
    std::size_t table_rows = 0;
    std::size_t grid_top = 0;
    std::size_t grid_bottom = 0;
    for (std::size_t y = bar_row; y < shot.height; ++y) {
        // Border rows count only until the grid begins, and grid rows count only once a border has
        // been seen. That keeps similar greys elsewhere on the page out of both results.
        if (grid_top == 0 && shot.longest_run(y, 0xd0, 0xd7, 0xde) >= 700) {
            ++table_rows;
        }
        if (table_rows > 0 && shot.longest_run(y, 0xe5, 0xe8, 0xeb) >= 500) {
            grid_top = grid_top == 0 ? y : grid_top;
            grid_bottom = y;
        }
    }
    EXPECT_GE(table_rows, std::size_t{MAP_COUNT}) << "ranking table borders not found";
    // Also fails when no grid was found, as both values are then 0.
    ASSERT_GT(grid_bottom, grid_top + 200) << "no timeline grid drawn";

    // Dots of several maps inside the timeline's grid.
    const int colours[][3] = {{0x4e, 0x79, 0xa7}, {0xf2, 0x8e, 0x2b}, {0xe1, 0x57, 0x59}, {0x59, 0xa1, 0x4f}};
    for (const auto& c : colours) {
        std::size_t dots = 0;
        for (std::size_t y = grid_top; y <= grid_bottom; ++y) {
            for (std::size_t x = 0; x < shot.width; ++x) {
                dots += shot.is(x, y, c[0], c[1], c[2]) ? 1 : 0;
            }
        }
        EXPECT_GE(dots, 50u) << "colour " << c[0] << "," << c[1] << "," << c[2];
    }
}

} // namespace
