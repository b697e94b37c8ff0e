#include <regex>

#include <gtest/gtest.h>

#include "base/logging.h"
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
    EXPECT_EQ(text.rfind("earlier line\n", 0), 0u);
    // Lines end in CR LF on Windows.
    EXPECT_NE(text.find("[INFO] first"), std::string::npos);
    EXPECT_NE(text.find("[INFO] second"), std::string::npos);
}

TEST(Logging, LargeFileIsMovedAsideAtStartKeepingOneOlderFile) {
    TempDir dir;
    const auto file = dir / "exp_tracker.log";
    const auto older = dir / "exp_tracker.log.1";
    dir.write("exp_tracker.log.1", "oldest\n");
    dir.write("exp_tracker.log", "earlier\n");
    // Just below the size: appended to.
    std::filesystem::resize_file(file, logging::LOG_ROTATE_BYTES - 1);
    logging::setup_log(file);
    logging::log().info("below");
    EXPECT_GT(std::filesystem::file_size(file), logging::LOG_ROTATE_BYTES);
    EXPECT_EQ(TempDir::read(older), "oldest\n");
    // Past it: the next start moves it aside, replacing the older file, and begins a new one.
    logging::setup_log(file);
    logging::log().info("after");
    EXPECT_EQ(TempDir::read(older).rfind("earlier\n", 0), 0u);
    EXPECT_NE(TempDir::read(older).find("[INFO] below\n"), std::string::npos);
    const std::string text = TempDir::read(file);
    EXPECT_EQ(text.find("earlier"), std::string::npos);
    EXPECT_NE(text.find("[INFO] after\n"), std::string::npos);
    EXPECT_LT(text.size(), 200u);
}

TEST(Logging, UnopenableFileThrows) {
    TempDir dir;
    // A file where the folder should be: the log cannot be opened (tests run as root, so
    // permissions alone would not stop it).
    dir.write("not-a-folder", "x");
    EXPECT_ANY_THROW(logging::setup_log(dir / "not-a-folder" / "exp_tracker.log"));
}
