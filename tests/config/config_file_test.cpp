/*
 * Runs the configuration's load and save against real files in a temporary directory and compares
 * the resulting bytes, log messages and damage status. A load starts from what the file holds and
 * appends absent defaults; a file it can't use is renamed to a ".corrupt" backup and the defaults
 * are returned instead. A save goes through a temporary file, so a failed one leaves the earlier
 * file as it was. The fixture points the program's directories at the temporary one before a test
 * body runs, and log capture has to start before the load whose messages are checked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/system_files.h"
#include "config/config_file.h"
#include "config/paths.h"
#include "config/settings.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace {

// GoogleTest builds a new fixture object for each test, so no file, backup or folder left by one
// test is seen by the next.
class ConfigFile : public ::testing::Test {
protected:
    // Both directories are the same temporary one, so a file written through `dir` is found
    // whichever of the two the tested code looks in. The setting is global, which is why it is
    // made again before each test.
    void SetUp() override { config::set_directories(dir.path(), dir.path()); }

    std::filesystem::path file() const { return dir / "exp_tracker_config.json"; }
    std::filesystem::path backup() const { return dir / "exp_tracker_config.json.corrupt"; }

    TempDir dir;
};

// What the program writes: its text with the platform's line breaks.
std::string native(std::string text) {
    std::string out;
    for (char c : text) {
        // Expects text with plain LF breaks. Where the platform's break is CR LF, "a\nb" grows
        // from 3 to 4 characters, while a text already holding CR LF would end up with two CRs.
        out += c == '\n' ? std::string(base::native_line_break()) : std::string(1, c);
    }
    return out;
}

// Windows reads a file that is not UTF-8 in its ANSI code page, where nearly every byte means a
// character; elsewhere such a file is unreadable.
#ifdef _WIN32
constexpr bool DEFAULT_CODE_PAGE_IS_UTF8 = false;
#else
constexpr bool DEFAULT_CODE_PAGE_IS_UTF8 = true;
#endif

// What a save of the defaults writes, byte for byte (with LF line breaks).
const char* const DEFAULTS_TEXT = R"({
  "capture_region": null,
  "map_region": null,
  "level_region": null,
  "character_level": 1,
  "poll_interval_sec": 1,
  "map_confirm_reads": 3,
  "min_session_sec": 30,
  "window_x": 100,
  "window_y": 100,
  "theme": "amber"
})";

TEST_F(ConfigFile, MissingFileGivesDefaultsAndWritesNothing) {
    config::Config cfg = config::load_config();
    EXPECT_EQ(cfg, config::DEFAULT_CONFIG());
    // Checked before the save below, which creates the file: loading alone must not.
    EXPECT_FALSE(std::filesystem::exists(file()));

    config::save_config(cfg);
    EXPECT_EQ(TempDir::read(file()), native(DEFAULTS_TEXT));
}

TEST_F(ConfigFile, MissingDefaultKeysAreAppendedInDefaultOrder) {
    dir.write("exp_tracker_config.json", R"({"theme": "dark"})");
    auto [cfg, damaged] = config::load_config_reporting_damage();
    EXPECT_EQ(damaged, config::DamagedFile::NONE);
    std::vector<std::string> keys;
    for (const auto& [key, value] : cfg.items()) {
        keys.push_back(key);
    }
    // "theme" comes last in the defaults but first here, because a key found in the file keeps its
    // place; the nine absent ones follow in the order of the defaults.
    EXPECT_EQ(keys, (std::vector<std::string>{"theme", "capture_region", "map_region", "level_region",
                                              "character_level", "poll_interval_sec", "map_confirm_reads",
                                              "min_session_sec", "window_x", "window_y"}));
    EXPECT_EQ(cfg["theme"], "dark");
}

// A hand-edited file of many shapes: unknown nested keys, optional keys, non-ASCII text, floats,
// non-finite numbers and a repeated key. Expected bytes are what json.dumps(indent=2) writes.
TEST_F(ConfigFile, LoadAndSaveKeepEveryValueTypeAndPlace) {
    dir.write("exp_tracker_config.json",
              "{\n \"theme\": \"dark\",\n \"game_window_title\": \"Velmorra "
              "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\",\n"
              " \"tesseract_path\": \"C:\\\\Program Files\\\\Tesseract-OCR\\\\tesseract.exe\",\n"
              " \"custom\": {\"nested\": {\"list\": [1, 2.50, [], {}], \"flag\": true, \"none\": null}},\n"
              " \"poll_interval_sec\": 1.0,\n \"min_session_sec\": 30,\n"
              " \"ratio\": 1e16, \"small\": 0.00001, \"big\": 1E400, \"nan\": NaN, \"neg\": -Infinity,\n"
              " \"huge\": 18446744073709551616, \"window_y\": -99999999999999999999,\n"
              " \"capture_region\": {\"left\": 10, \"top\": 20, \"width\": 300, \"height\": 40},\n"
              " \"theme\": \"amber\",\n \"slash\": \"a/b\\u007f\\u0001\"\n}");
    // Number kinds survive while spelling is normalised: 2.50 becomes 2.5, 1.0 stays 1.0, and
    // 1E400, too large for a double, becomes Infinity. The last five keys are the defaults the
    // input lacks.
    const std::string expected = R"({
  "theme": "amber",
  "game_window_title": "Velmorra \u00e9\u65e5\ud83d\ude00",
  "tesseract_path": "C:\\Program Files\\Tesseract-OCR\\tesseract.exe",
  "custom": {
    "nested": {
      "list": [
        1,
        2.5,
        [],
        {}
      ],
      "flag": true,
      "none": null
    }
  },
  "poll_interval_sec": 1.0,
  "min_session_sec": 30,
  "ratio": 1e+16,
  "small": 1e-05,
  "big": Infinity,
  "nan": NaN,
  "neg": -Infinity,
  "huge": 18446744073709551616,
  "window_y": -99999999999999999999,
  "capture_region": {
    "left": 10,
    "top": 20,
    "width": 300,
    "height": 40
  },
  "slash": "a/b\u007f\u0001",
  "map_region": null,
  "level_region": null,
  "character_level": 1,
  "map_confirm_reads": 3,
  "window_x": 100
})";
    LogCapture log;
    config::Config cfg = config::load_config();
    EXPECT_EQ(cfg["game_window_title"], "Velmorra \xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80");
    EXPECT_TRUE(cfg["poll_interval_sec"].is_number_float());
    EXPECT_TRUE(cfg["min_session_sec"].is_number_integer());
    // A known key holding an integer no setting can take reads as its default.
    EXPECT_EQ(config::window_y(cfg), 100);
    // Reading window_y as 100 did not change the stored value: the save still writes its twenty
    // digits, so an unusable number typed by hand is not lost.
    config::save_config(cfg);
    EXPECT_EQ(TempDir::read(file()), native(expected));

    // A second round changes nothing.
    config::save_config(config::load_config());
    EXPECT_EQ(TempDir::read(file()), native(expected));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(std::filesystem::exists(backup()));
}

TEST_F(ConfigFile, UnreadableFileIsMovedAsideAndDefaultsAreUsed) {
    // The contents fail for different reasons: nothing to parse, a root that is not an object, a
    // cut-off object, bytes that are not text, data after the first value, too many bytes. The
    // binary one needs its explicit length of 11, since it contains a NUL that would otherwise end
    // the string. The oversized one is valid JSON, two bytes over the limit.
    std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"array", "[]"},
        {"text", "\"theme\""},
        {"truncated", "{\"theme\": \"dark\", \"window_x\": 1"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\x00\xff\xfe", 11)},
        {"trailing data", "{} {}"},
        {"larger than a configuration can be", "{}" + std::string(config::CONFIG_MAX_BYTES, ' ')},
    };
    // With an ANSI code page to fall back on, the byte 0xe9 can be read as a character and the
    // file would load, so this case holds only where there is no such fallback.
    if (DEFAULT_CODE_PAGE_IS_UTF8) {
        cases.emplace_back("not UTF-8", "{\"theme\": \"\xe9\"}");
    }
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        dir.write("exp_tracker_config.json", content);
        // Created inside the loop, so the count of one message below covers this case alone.
        LogCapture log;
        auto [cfg, damaged] = config::load_config_reporting_damage();
        EXPECT_EQ(cfg, config::DEFAULT_CONFIG());
        EXPECT_EQ(damaged, config::DamagedFile::KEPT);
        EXPECT_FALSE(std::filesystem::exists(file()));
        // All cases share one directory, so from the second on a backup already exists. Finding
        // this case's content shows that the older backup was replaced.
        EXPECT_EQ(TempDir::read(backup()), content);
        auto messages = log.messages();
        // ASSERT ends the test on a wrong count, so that messages[0] below is not read from an
        // empty list.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].starts_with("[ERROR] Config file was unreadable ("));
        EXPECT_TRUE(messages[0].ends_with("); backed up to exp_tracker_config.json.corrupt")) << messages[0];
    }
}

// The size alone refuses a file, before any of it is read, and the log says so.
TEST_F(ConfigFile, OversizedFileIsRefusedWithItsSize) {
    // Growing a file with resize_file fills it with zero bytes, which the parser would refuse as
    // well. Only the exact message below tells that the size was the reason.
    std::filesystem::resize_file(dir.write("exp_tracker_config.json", "{}"), config::CONFIG_MAX_BYTES + 1);
    LogCapture log;
    EXPECT_EQ(config::load_config_reporting_damage().damaged, config::DamagedFile::KEPT);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "[ERROR] Config file was unreadable (the file is " +
                                     std::to_string(config::CONFIG_MAX_BYTES + 1) + " bytes, more than the " +
                                     std::to_string(config::CONFIG_MAX_BYTES) +
                                     " it may have); backed up to exp_tracker_config.json.corrupt");
    EXPECT_EQ(std::filesystem::file_size(backup()), config::CONFIG_MAX_BYTES + 1);
}

// A configuration that would be refused at the next start (keys added by hand, laid out longer than
// they were typed) is not written: the last good file stays.
TEST_F(ConfigFile, SaveThatWouldBeTooLargeToReadBackKeepsTheOldFile) {
    dir.write("exp_tracker_config.json", DEFAULTS_TEXT);
    config::Config cfg = config::DEFAULT_CONFIG();
    // The value alone is as long as the limit, so its key, the quotes and the other settings push
    // the written text past it.
    cfg["notes"] = std::string(config::CONFIG_MAX_BYTES, 'x');
    try {
        config::save_config(cfg);
        ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& e) {
        // The limit is spelled out here as 1048576 (1024 * 1024) instead of taken from
        // CONFIG_MAX_BYTES, so a changed limit needs this text changed too.
        EXPECT_NE(std::string(e.what()).find("more than the 1048576 bytes"), std::string::npos) << e.what();
    }
    EXPECT_EQ(TempDir::read(file()), DEFAULTS_TEXT);
}

TEST_F(ConfigFile, FailedBackupIsLoggedAndTheFileStays) {
    dir.write("exp_tracker_config.json", "{");
    dir.write("exp_tracker_config.json.corrupt/keep", "x"); // a folder cannot be replaced by a file
    LogCapture log;
    auto loaded = config::load_config_reporting_damage();
    EXPECT_EQ(loaded.cfg, config::DEFAULT_CONFIG());
    // The caller still gets the defaults, but NOT_KEPT tells it that no backup was made. The
    // damaged file then remains under its own name, as the next check shows.
    EXPECT_EQ(loaded.damaged, config::DamagedFile::NOT_KEPT);
    EXPECT_EQ(TempDir::read(file()), "{");
    auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    // The reason in parentheses is the JSON reader's own message: after a lone "{" it wants a
    // property name.
    EXPECT_TRUE(messages[0].starts_with("[ERROR] Config file was unreadable (Expecting property name"));
    EXPECT_TRUE(messages[0].ends_with(") and backup failed")) << messages[0];
}

TEST_F(ConfigFile, FailedSaveLeavesTheOldFileWhole) {
    dir.write("exp_tracker_config.json", DEFAULTS_TEXT);
    // The temporary file cannot be created where a folder of its name stands.
    dir.write("exp_tracker_config.json.tmp/keep", "x");
    config::Config cfg = config::DEFAULT_CONFIG();
    cfg["theme"] = "dark";
    // The theme was changed so that a save writing straight into the real file would show: the old
    // text still says "amber".
    EXPECT_THROW(config::save_config(cfg), std::system_error);
    EXPECT_EQ(TempDir::read(file()), DEFAULTS_TEXT);
}

TEST_F(ConfigFile, SaveReplacesTheFileAndLeavesNoTemporaryFile) {
    // The first save puts a file in place, so the second has to replace one instead of creating
    // it.
    config::save_config(config::DEFAULT_CONFIG());
    config::Config cfg = config::DEFAULT_CONFIG();
    // The default is the integer 1. Setting a real number checks that the save writes "1.0" and
    // does not shorten it to "1".
    cfg["poll_interval_sec"] = 1.0;
    cfg["capture_region"] = {{"left", 1}, {"top", 2}, {"width", 3}, {"height", 4}};
    config::save_config(cfg);
    std::string text = TempDir::read(file());
    EXPECT_NE(text.find(native("\"poll_interval_sec\": 1.0,\n")), std::string::npos);
    EXPECT_NE(
        text.find(native("\"capture_region\": {\n    \"left\": 1,\n    \"top\": 2,\n    \"width\": 3,\n    "
                         "\"height\": 4\n  },")),
        std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "exp_tracker_config.json.tmp"));
    // `cfg` began as the full defaults, so the load has no key to append and the two can be equal.
    EXPECT_EQ(config::load_config(), cfg);
}

} // namespace
