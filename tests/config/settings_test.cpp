/*
 * Checks the typed readers that turn a loosely typed configuration into usable values. Each reader
 * must return its fallback for a missing key, a wrong type or a number out of range, without
 * throwing, since a user may edit the file by hand. The first test ties the table of defaults to
 * the default configuration, on which the others build.
 */
#include "config/settings.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using config::Config;

TEST(SettingsTest, DefaultConfigIsTheWrittenPartOfTheTable) {
    std::vector<std::string> written;
    for (const auto& entry : config::setting_defaults()) {
        if (entry.in_default_config) {
            written.emplace_back(entry.key);
            EXPECT_EQ(config::DEFAULT_CONFIG().at(written.back()), entry.value) << entry.key;
        }
    }
    std::vector<std::string> keys;
    for (const auto& [key, value] : config::DEFAULT_CONFIG().items()) {
        keys.push_back(key);
    }
    // Compares the order as well as the names, because the order of the table is the order of the
    // keys in the saved file.
    EXPECT_EQ(keys, written);
    EXPECT_FALSE(config::DEFAULT_CONFIG().contains("game_window_title")) << "optional keys are never added";
    EXPECT_THROW(config::setting_default("no_such_key"), std::out_of_range);
}

TEST(SettingsTest, MissingOrMistypedValuesGiveTheDefault) {
    const Config empty = Config::object();
    Config wrong = Config::object();
    for (const auto& entry : config::setting_defaults()) {
        // Gives each key a value of the wrong type: a number where the default is text, and text
        // everywhere else.
        wrong[std::string(entry.key)] = entry.value.is_string() ? Config(7) : Config("seven");
    }
    // The cast gives both pointers the same type, which the braced list needs.
    for (const Config* cfg : {&empty, static_cast<const Config*>(&wrong)}) {
        EXPECT_EQ(config::character_level(*cfg), 1);
        EXPECT_EQ(config::poll_interval_sec(*cfg), 1.0);
        EXPECT_EQ(config::min_session_sec(*cfg), 30.0);
        EXPECT_EQ(config::window_x(*cfg), 100);
        EXPECT_EQ(config::window_y(*cfg), 100);
        EXPECT_EQ(config::tesseract_path(*cfg), "");
        EXPECT_EQ(config::game_window_title(*cfg), "Velmorra");
        // The reader answers "dark" here, although a newly written configuration says "amber".
        EXPECT_EQ(config::theme(*cfg), "dark") << "a name of no palette";
        EXPECT_FALSE(config::capture_region(*cfg));
    }
    EXPECT_EQ(config::character_level(Config::array()), 1) << "not even an object";
}

TEST(SettingsTest, NumbersAreReadAsTheirKeyNeeds) {
    struct Case {
        Config stored;
        int as_int;
    };
    // Reals are cut toward zero, so 57.9 gives 57 and -2.5 gives -2. A number that does not fit an
    // int gives the default 1 and is neither wrapped nor clamped: 5,000,000,000 is above the limit
    // of 2,147,483,647. NaN gives the default too.
    const Case cases[] = {
        {57, 57},
        {-1500, -1500},
        {57.9, 57},
        {-2.5, -2},
        {5'000'000'000LL, 1},
        {std::numeric_limits<std::uint64_t>::max(), 1},
        {1e300, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
        {true, 1},
    };
    for (const auto& c : cases) {
        Config cfg = {{"character_level", c.stored}};
        EXPECT_EQ(config::character_level(cfg), c.as_int) << c.stored.dump();
    }

    EXPECT_EQ(config::poll_interval_sec({{"poll_interval_sec", 2.5}}), 2.5);
    EXPECT_EQ(config::poll_interval_sec({{"poll_interval_sec", 0}}), 1.0) << "a pause of nothing";
    EXPECT_EQ(config::poll_interval_sec({{"poll_interval_sec", -3}}), 1.0);
    // Zero is a valid minimum length, unlike the polling interval, which must be above zero.
    // Infinity is refused.
    EXPECT_EQ(config::min_session_sec({{"min_session_sec", 0}}), 0.0);
    EXPECT_EQ(config::min_session_sec({{"min_session_sec", std::numeric_limits<double>::infinity()}}), 30.0);
}

TEST(SettingsTest, RegionsAreReadWholeOrNotAtAll) {
    Config cfg = {{"capture_region", config::region_to_json({1, 2, 3, 4})},
                  {"map_region", Config::object()},
                  {"level_region", {{"left", 1}, {"top", 2}, {"width", "3"}, {"height", 4}}}};
    // A region written by region_to_json reads back with its four numbers in the same places.
    EXPECT_EQ(config::capture_region(cfg), (config::Region{1, 2, 3, 4}));
    EXPECT_FALSE(config::map_region(cfg)) << "{} is not set";
    // The text "3" as width makes the whole region count as not set, although the other three
    // members are fine.
    EXPECT_FALSE(config::level_region(cfg)) << "a member of another type";
    EXPECT_EQ(config::setting_region(cfg, "capture_region"), config::capture_region(cfg));
}

} // namespace
