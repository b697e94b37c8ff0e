#include "winapi/single_instance_lock.h"

#include "base/executable_dir.h"
#include "config/paths.h"

#include "foreign_process.h"
#include "temp_dir.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

class Lock : public ::testing::Test {
protected:
    void SetUp() override { config::set_directories(dir_.path(), dir_.path()); }
    // Runs before dir_ is destroyed, so the configured directories no longer point into the
    // temporary one when it goes.
    void TearDown() override { config::set_directories(base::executable_dir(), base::executable_dir()); }

    std::filesystem::path lock_file() const { return dir_ / "exp_tracker.lock"; }

    TempDir dir_;
};

TEST_F(Lock, TakenAndReleasedWithThisProcessId) {
    ASSERT_TRUE(winapi::acquire_single_instance_lock());
    EXPECT_EQ(TempDir::read(lock_file()), std::to_string(GetCurrentProcessId()));
    winapi::release_single_instance_lock();
    EXPECT_FALSE(std::filesystem::exists(lock_file()));
}

TEST_F(Lock, RefusedWhileAnotherProcessHoldsIt) {
    const auto other = ForeignProcess::with_window("Other instance");
    // Built by appending: GCC 12 warns falsely about " " + std::string.
    const std::string content = std::string(" ").append(std::to_string(other.id())).append("\r\n");
    dir_.write("exp_tracker.lock", content);
    EXPECT_FALSE(winapi::_pid_started_after(other.id(), lock_file()));
    EXPECT_FALSE(winapi::acquire_single_instance_lock());
    EXPECT_EQ(TempDir::read(lock_file()), content);
}

TEST_F(Lock, StaleLockOfAnEndedProcessIsTakenOver) {
    dir_.write("exp_tracker.lock", std::to_string(ForeignProcess::ended_process_id()));
    ASSERT_TRUE(winapi::acquire_single_instance_lock());
    EXPECT_EQ(TempDir::read(lock_file()), std::to_string(GetCurrentProcessId()));
    winapi::release_single_instance_lock();
}

// An instance that crashed (ended without a release) leaves its lock; the restart takes it over,
// also while the crashed process's handle is still held (as the program that started it may), and
// when Wine gives the restart the crashed instance's id.
TEST_F(Lock, RestartAfterACrashTakesTheLockOver) {
    const std::string folder = dir_.path().string();
    const auto crashed = ForeignProcess::holding_lock(folder);
    EXPECT_EQ(TempDir::read(lock_file()), std::to_string(crashed.id()));
    crashed.crash();
    EXPECT_FALSE(winapi::_pid_alive(crashed.id()));
    EXPECT_EQ(TempDir::read(lock_file()), std::to_string(crashed.id()));
    long long restart_id = 0;
    EXPECT_TRUE(ForeignProcess::takes_lock(folder, restart_id));
    EXPECT_EQ(TempDir::read(lock_file()), std::to_string(restart_id));
}

// The lock names a running process, but one started after the lock was written: its id was given
// again after the instance that wrote the lock had ended, so the lock is stale.
TEST_F(Lock, LockNamingAProcessStartedAfterItWasWrittenIsTakenOver) {
    const auto other = ForeignProcess::with_window("Process with a reused id");
    dir_.write("exp_tracker.lock", std::to_string(other.id()));
    HANDLE file = CreateFileW(lock_file().wstring().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER earlier{};
    earlier.LowPart = now.dwLowDateTime;
    earlier.HighPart = now.dwHighDateTime;
    earlier.QuadPart -= 3600ULL * 10'000'000ULL; // written an hour ago
    const FILETIME written{earlier.LowPart, earlier.HighPart};
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
    EXPECT_TRUE(winapi::_pid_started_after(other.id(), lock_file()));
    ASSERT_TRUE(winapi::acquire_single_instance_lock());
    EXPECT_EQ(TempDir::read(lock_file()), std::to_string(GetCurrentProcessId()));
    winapi::release_single_instance_lock();
}

// A stale file that cannot be removed (another program has it open without delete sharing)
// still exists when the lock is created exclusively, so the start is refused.
TEST_F(Lock, ExclusiveCreateFailsWhileTheStaleFileStays) {
    // Process id 0 does not count as alive, so the lock is treated as stale and its removal is
    // attempted.
    dir_.write("exp_tracker.lock", "0");
    // Without FILE_SHARE_DELETE in the share mode, Windows refuses to delete the file while this
    // handle is open.
    HANDLE held = CreateFileW(lock_file().wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(winapi::acquire_single_instance_lock());
    CloseHandle(held);
    EXPECT_EQ(TempDir::read(lock_file()), "0");
}

} // namespace
