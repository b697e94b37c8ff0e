// The real exp_tracker executable, copied into a fresh folder (its writable directory), started
// against a lock, a missing EXP table and an unwritable log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "child_process.h"
#include "small_disk.h"
#include "temp_dir.h"

namespace {

const char* const BANNER =
    "[INFO] \xe2\x94\x80\xe2\x94\x80 Velmorra EXP Tracker v0.1.41 starting \xe2\x94\x80\xe2\x94\x80";
const char* const REFUSED = "[WARNING] Another Velmorra EXP Tracker instance appears to be running.";

// Without any display Qt cannot start; the program must still end as its rules say.
const std::map<std::string, std::optional<std::string>> NO_DISPLAY = {
    {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}};

// xdotool answers with its status. A window that closes while xdotool looks at it (Qt opens and
// closes short-lived windows at start) ends xdotool with an X error instead: that is no answer, so
// it is asked again (a few times: an X error that stays is a failure of its own).
int xdotool(const std::vector<std::string>& args, std::string* error = nullptr) {
    for (int attempt = 1;; ++attempt) {
        ChildProcess run("/usr/bin/xdotool", args);
        const int status = run.wait();
        if (run.stderr_text().find("X Error") == std::string::npos || attempt == 20) {
            if (error != nullptr) {
                *error = run.stderr_text();
            }
            return status;
        }
    }
}

std::vector<std::string> window_search(pid_t pid, const std::string& title) {
    return {"search", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^" + title + "$"};
}

// Waits until the process shows a window titled `title`, and gives it the keyboard when asked.
::testing::AssertionResult window_shows(pid_t pid, const std::string& title, bool focus = false) {
    auto args = window_search(pid, title);
    args.insert(args.begin() + 1, "--sync");
    if (focus) {
        args.insert(args.end(), {"windowfocus", "--sync"});
    }
    std::string error;
    if (xdotool(args, &error) != 0) {
        return ::testing::AssertionFailure() << "xdotool did not find \"" << title << "\": " << error;
    }
    return ::testing::AssertionSuccess();
}

// Waits until the box titled `title` of the process shows, then presses Return until it is gone:
// the box may be mapped and focused a moment before it takes keys.
void dismiss_box(pid_t pid, const std::string& title) {
    ASSERT_TRUE(window_shows(pid, title, true));
    bool gone = false;
    for (int attempt = 0; attempt < 50 && !gone; ++attempt) {
        xdotool({"key", "Return"});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gone = xdotool(window_search(pid, title)) != 0;
    }
    ASSERT_TRUE(gone) << "\"" << title << "\" is still shown";
}

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(EXP_TRACKER_EXE, exe());
        std::filesystem::permissions(exe(), std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
    }

    std::filesystem::path exe() const { return dir / "exp_tracker"; }
    std::filesystem::path lock() const { return dir / "exp_tracker.lock"; }

    // The log's lines without their time stamps.
    std::vector<std::string> log_messages() const {
        std::vector<std::string> out;
        std::istringstream in(TempDir::read(dir / "exp_tracker.log"));
        for (std::string line; std::getline(in, line);) {
            auto pos = line.find(" [");
            out.push_back(pos == std::string::npos ? line : line.substr(pos + 1));
        }
        return out;
    }

    TempDir dir;
};

TEST_F(StartUp, RefusedStartLogsAfterTheBannerAndEndsWithZero) {
    dir.write("exp_tracker.log", "2026-01-01 00:00:00,000 [INFO] an earlier run\n");
    const std::string owner = std::to_string(::getpid()); // a running process
    dir.write("exp_tracker.lock", owner);
    // Started from another working directory: every file is found beside the executable.
    ChildProcess run(exe().string(), {}, NO_DISPLAY);
    EXPECT_EQ(run.wait(), 0) << run.stderr_text();

    auto messages = log_messages();
    ASSERT_EQ(messages.size(), 4u) << run.stderr_text();
    EXPECT_EQ(messages[0], "[INFO] an earlier run");
    EXPECT_EQ(messages[1], BANNER);
    // No EXP table was shipped into the folder: its error stands right after the banner.
    EXPECT_TRUE(messages[2].starts_with("[ERROR] Could not load EXP table from " +
                                        (dir / "exp_table.json").string() + ": "))
        << messages[2];
    EXPECT_EQ(messages[3], REFUSED);
    EXPECT_EQ(TempDir::read(lock()), owner);
    EXPECT_NE(run.stderr_text().find(REFUSED), std::string::npos);
}

TEST_F(StartUp, FailureAfterTakingTheLockReleasesIt) {
    std::filesystem::copy_file(EXPT_SOURCE_DATA_DIR "/exp_table.json", dir / "exp_table.json");
    ChildProcess run(exe().string(), {}, NO_DISPLAY);
    EXPECT_NE(run.wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(lock()));
    auto messages = log_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], BANNER);
    EXPECT_FALSE(run.stderr_text().empty());
}

// Writes cut short by an earlier end (a kill, a crash) left temporary files beside the templates and
// debug images; a start that takes the lock clears those whose writer has ended, even when Qt then
// cannot start, and keeps those of a writer still running.
TEST_F(StartUp, StartClearsTemporaryFilesOfEndedWriters) {
    const std::string running = std::to_string(::getpid());
    const std::vector<std::string> left_over = {
        "debug_images/.exp_preprocessed.png.999999999-3.tmp", "templates/exp/.5.png.999999999-0.tmp",
        "templates/level/.1.png.0123456789abcdef-12.tmp", "templates/unknown/.exp_4.png.999999999-1.tmp"};
    const std::vector<std::string> kept = {"templates/exp/5.png",
                                           "templates/exp/.5.png." + running + "-0.tmp",
                                           "debug_images/exp_preprocessed.png"};
    for (const auto& name : left_over) {
        dir.write(name, "partial");
    }
    for (const auto& name : kept) {
        dir.write(name, "whole");
    }
    ChildProcess run(exe().string(), {}, NO_DISPLAY);
    EXPECT_NE(run.wait(), 0);
    for (const auto& name : left_over) {
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    }
    for (const auto& name : kept) {
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    }
}

TEST_F(StartUp, LogThatCannotBeOpenedEndsTheStartBeforeAnything) {
    dir.write("exp_tracker.log/keep", "x"); // a folder where the log file should be
    ChildProcess run(exe().string(), {}, NO_DISPLAY);
    EXPECT_NE(run.wait(), 0);
    EXPECT_NE(run.stderr_text().find("Cannot open the log file"), std::string::npos) << run.stderr_text();
    EXPECT_EQ(run.stderr_text().find("starting"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(lock()));
}

// On a real display the refusal shows the "Already Running" box; dismissing it ends with 0.
TEST_F(StartUp, RefusedStartShowsTheBoxUntilDismissed) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs an X display";
    }
    const std::string owner = std::to_string(::getpid());
    dir.write("exp_tracker.lock", owner);
    ChildProcess run(exe().string(), {});
    dismiss_box(run.pid(), "Already Running");
    if (HasFatalFailure()) {
        return; // the box is still up: the child is ended by its destructor
    }
    EXPECT_EQ(run.wait(), 0) << run.stderr_text();
    EXPECT_EQ(TempDir::read(lock()), owner);
    EXPECT_EQ(log_messages().back(), REFUSED);
}

} // namespace

namespace {

// SIGTERM, and SIGHUP from a closing terminal or a logout, close the program the way the window's
// close button does: the position and the configuration are saved, the lock is released, and the
// status is 0.
class TerminationSignal : public StartUp, public ::testing::WithParamInterface<int> {};

TEST_P(TerminationSignal, ClosesLikeTheCloseButton) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs an X display";
    }
    std::filesystem::copy_file(EXPT_SOURCE_DATA_DIR "/exp_table.json", dir / "exp_table.json");
    dir.write("exp_tracker_config.json", R"({"window_x": 310, "window_y": 220})");
    ChildProcess run(exe().string(), {});
    ASSERT_TRUE(window_shows(run.pid(), "Velmorra EXP Tracker"));
    EXPECT_TRUE(std::filesystem::exists(lock()));
    ::kill(run.pid(), GetParam());
    EXPECT_EQ(run.wait(), 0) << run.stderr_text();
    EXPECT_FALSE(std::filesystem::exists(lock()));
    auto saved = TempDir::read(dir / "exp_tracker_config.json");
    EXPECT_NE(saved.find("\"window_x\": 310,"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"theme\": \"amber\""), std::string::npos) << saved;
    EXPECT_NE(log_messages().back().find("Termination requested; closing."), std::string::npos);
}

// A refused start finds the log past its size limit while the first instance runs: it must leave
// the file where it is, since the running instance goes on writing into it. The next start that
// takes the lock moves it aside whole, with every line of both.
TEST_F(StartUp, RefusedStartLeavesTheRunningInstancesLogInPlace) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs an X display";
    }
    std::filesystem::copy_file(EXPT_SOURCE_DATA_DIR "/exp_table.json", dir / "exp_table.json");
    ChildProcess first(exe().string(), {});
    ASSERT_TRUE(window_shows(first.pid(), "Velmorra EXP Tracker"));
    {
        std::ofstream log(dir / "exp_tracker.log", std::ios::binary | std::ios::app);
        const std::string line(99, 'x');
        for (std::uintmax_t written = 0; written < (std::uintmax_t{5} << 20); written += line.size() + 1) {
            log << line << '\n';
        }
    }
    ChildProcess refused(exe().string(), {}, NO_DISPLAY);
    EXPECT_EQ(refused.wait(), 0) << refused.stderr_text();
    EXPECT_FALSE(std::filesystem::exists(dir / "exp_tracker.log.1"));
    ::kill(first.pid(), SIGTERM);
    EXPECT_EQ(first.wait(), 0) << first.stderr_text();
    auto messages = log_messages();
    EXPECT_EQ(messages.front(), BANNER);
    EXPECT_NE(std::find(messages.begin(), messages.end(), REFUSED), messages.end());
    EXPECT_NE(messages.back().find("Termination requested; closing."), std::string::npos) << messages.back();

    ChildProcess next(exe().string(), {}, NO_DISPLAY);
    EXPECT_NE(next.wait(), 0); // it takes the lock, then Qt finds no display
    const std::string moved = TempDir::read(dir / "exp_tracker.log.1");
    EXPECT_NE(moved.find(REFUSED), std::string::npos);
    EXPECT_NE(moved.find("Termination requested; closing."), std::string::npos);
    messages = log_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), BANNER);
    EXPECT_LT(std::filesystem::file_size(dir / "exp_tracker.log"), 4096u);
}

INSTANTIATE_TEST_SUITE_P(StartUp, TerminationSignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGHUP ? "SIGHUP" : "SIGTERM");
                         });

} // namespace

namespace {

// The program in a folder of its own on a small real file system, for full and read-only disks.
class StartUpOnSmallDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!disk.mounted()) {
            GTEST_SKIP() << "cannot mount a small tmpfs here";
        }
        std::filesystem::copy_file(EXP_TRACKER_EXE, exe());
        std::filesystem::copy_file(EXPT_SOURCE_DATA_DIR "/exp_table.json", disk / "exp_table.json");
    }

    std::filesystem::path exe() const { return disk / "exp_tracker"; }

    SmallDisk disk{std::filesystem::file_size(EXP_TRACKER_EXE) + 1024 * 1024};
};

// A full disk: the lock file is created but its id cannot be written. That is no "Already Running":
// the reason is said, no empty lock stays behind, and the status is not 0.
TEST_F(StartUpOnSmallDisk, UnwritableLockIsACannotStartFailure) {
    disk.fill();
    ChildProcess run(exe().string(), {}, NO_DISPLAY);
    EXPECT_EQ(run.wait(), 1);
    EXPECT_NE(run.stderr_text().find("[ERROR] Cannot write exp_tracker.lock: No space left on device"),
              std::string::npos)
        << run.stderr_text();
    EXPECT_EQ(run.stderr_text().find("Already"), std::string::npos) << run.stderr_text();
    EXPECT_FALSE(std::filesystem::exists(disk / "exp_tracker.lock"));
}

// A folder that cannot be written ends the start with a box that names it (status 1), and without a
// display with the same reason on standard error.
TEST_F(StartUpOnSmallDisk, ReadOnlyFolderIsNamedInABox) {
    disk.make_read_only();
    ChildProcess quiet(exe().string(), {}, NO_DISPLAY);
    EXPECT_EQ(quiet.wait(), 1);
    EXPECT_NE(quiet.stderr_text().find("Cannot open the log file " + (disk / "exp_tracker.log").string()),
              std::string::npos)
        << quiet.stderr_text();
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "the box needs an X display";
    }
    ChildProcess run(exe().string(), {});
    dismiss_box(run.pid(), "Cannot Start");
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(run.wait(), 1) << run.stderr_text();
}

// A full disk at close: the settings cannot be saved. It is said on standard error (the log file is
// on the same full disk), and the last good configuration file stays as it was.
TEST_F(StartUpOnSmallDisk, SettingsThatCannotBeSavedAtCloseAreReportedAndTheOldFileKept) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs an X display";
    }
    const std::string good = R"({"window_x": 310, "window_y": 220})";
    {
        std::ofstream out(disk / "exp_tracker_config.json", std::ios::binary);
        out << good;
    }
    ChildProcess run(exe().string(), {});
    ASSERT_TRUE(window_shows(run.pid(), "Velmorra EXP Tracker"));
    disk.fill();
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.wait(), 0) << run.stderr_text();
    EXPECT_NE(run.stderr_text().find("[ERROR] Could not save the configuration"), std::string::npos)
        << run.stderr_text();
    EXPECT_EQ(TempDir::read(disk / "exp_tracker_config.json"), good);
    EXPECT_FALSE(std::filesystem::exists(disk / "exp_tracker_config.json.tmp"));
}

} // namespace
