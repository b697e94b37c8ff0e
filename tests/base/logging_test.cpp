#include <regex>

#include <gtest/gtest.h>

#include "base/log_file_sink.h"
#include "base/logging.h"
#include "base/system_files.h"
#include "log_capture.h"
#include "temp_dir.h"

TEST(Logging, LineFormatAndLevelNames) {
    LogCapture capture;
    logging::log().debug("dropped");
    logging::log().info("plain {}", 1);
    logging::log().warn("careful");
    logging::log().error("broken");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    std::regex format(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} \[(INFO|WARNING|ERROR)\] .*)");
    for (const auto& line : lines) {
        EXPECT_TRUE(std::regex_match(line, format)) << line;
    }
    EXPECT_EQ(capture.messages(),
              (std::vector<std::string>{"[INFO] plain 1", "[WARNING] careful", "[ERROR] broken"}));
}

TEST(Logging, FailureAddsKindAndMessage) {
    LogCapture capture;
    logging::log_failure(spdlog::level::err, "Could not do it", std::runtime_error("disk full"));
    auto lines = capture.messages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[ERROR] Could not do it\nstd::runtime_error: disk full");
}

TEST(Logging, FileIsAppendedAcrossSetups) {
    TempDir dir;
    auto file = dir / "exp_tracker.log";
    dir.write("exp_tracker.log", "earlier line\n");
    logging::setup_log(file);
    logging::log().info("first");
    logging::setup_log(file);
    logging::log().info("second");
    auto text = TempDir::read(file);
    const std::string eol(base::native_line_break());
    EXPECT_EQ(text.rfind("earlier line\n", 0), 0u);
    EXPECT_NE(text.find("[INFO] first" + eol), std::string::npos);
    EXPECT_NE(text.find("[INFO] second" + eol), std::string::npos);
}

// Only a start that holds the lock moves a large file aside (one that is refused must not move the
// running instance's file); the new file begins with that start's lines, and one older file is kept.
TEST(Logging, LargeFileIsMovedAsideOnceTheLockIsHeldKeepingOneOlderFile) {
    TempDir dir;
    const auto file = dir / "exp_tracker.log";
    const auto older = dir / "exp_tracker.log.1";
    dir.write("exp_tracker.log.1", "oldest\n");
    dir.write("exp_tracker.log", "earlier\n");
    // Just below the size: appended to.
    std::filesystem::resize_file(file, logging::LOG_ROTATE_BYTES - 1);
    const std::string eol(base::native_line_break());
    logging::setup_log(file);
    logging::rotate_log_if_large();
    logging::log().info("below");
    EXPECT_GT(std::filesystem::file_size(file), logging::LOG_ROTATE_BYTES);
    EXPECT_EQ(TempDir::read(older), "oldest\n");
    // Past it, a start without the lock appends too.
    logging::setup_log(file);
    logging::log().info("refused start");
    EXPECT_EQ(TempDir::read(older), "oldest\n");
    // A start with the lock moves it aside, replacing the older file, and begins a new one with the
    // lines it wrote before it had the lock.
    logging::setup_log(file);
    logging::log().info("banner");
    logging::rotate_log_if_large();
    logging::log().info("after");
    logging::rotate_log_if_large(); // only the first call after a set-up moves the file
    const std::string moved = TempDir::read(older);
    EXPECT_EQ(moved.rfind("earlier\n", 0), 0u);
    EXPECT_NE(moved.find("[INFO] below" + eol), std::string::npos);
    EXPECT_NE(moved.find("[INFO] refused start" + eol), std::string::npos);
    EXPECT_EQ(moved.find("[INFO] after"), std::string::npos);
    const std::string text = TempDir::read(file);
    EXPECT_EQ(text.find("earlier"), std::string::npos);
    EXPECT_EQ(text.find("[INFO] banner" + eol), 24u) << text; // the first line, after its time stamp
    EXPECT_NE(text.find("[INFO] after" + eol), std::string::npos);
    EXPECT_LT(text.size(), 200u);
}

// A player's folder may be named in any script (on Windows beyond the ANSI code page), and a
// second instance that is refused the lock appends to the same file while the first runs.
TEST(Logging, FolderNamedInAnyScriptAndSharedWithAnotherInstance) {
    TempDir dir;
    const auto folder =
        dir.path() / std::filesystem::path(u8"Spieler \u00dcn\u00efc\u00f8d\u00e9 \u7d4c\u9a13");
    std::filesystem::create_directories(folder);
    const auto file = folder / "exp_tracker.log";
    logging::LogFileSink other_instance(file);
    logging::setup_log(file);
    logging::log().info("from the first");
    other_instance.log(spdlog::details::log_msg("exp_tracker", spdlog::level::warn, "from the second"));
    other_instance.flush();

    const std::string eol(base::native_line_break());
    auto text = TempDir::read(file);
    EXPECT_NE(text.find("[INFO] from the first" + eol), std::string::npos) << text;
    EXPECT_NE(text.find("from the second" + eol), std::string::npos) << text;
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename());
    }
    EXPECT_EQ(names, std::vector<std::filesystem::path>{folder.filename()});
}

TEST(Logging, UnopenableFileThrows) {
    TempDir dir;
    // A file where the folder should be: the log cannot be opened (tests run as root, so
    // permissions alone would not stop it).
    dir.write("not-a-folder", "x");
    EXPECT_ANY_THROW(logging::setup_log(dir / "not-a-folder" / "exp_tracker.log"));
}
