#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/system_files.h"
#include "config/paths.h"
#include "log_capture.h"
#include "temp_dir.h"
#include "winapi/single_instance_lock.h"

namespace {

class SingleInstanceLock : public ::testing::Test {
protected:
    void SetUp() override { config::set_directories(dir.path(), dir.path()); }

    std::filesystem::path lock() const { return dir / "exp_tracker.lock"; }
    static std::string own_pid() { return std::to_string(base::current_process_id()); }

    TempDir dir;
};

TEST_F(SingleInstanceLock, FreeLockIsTakenWithTheBareProcessId) {
    ASSERT_TRUE(winapi::acquire_single_instance_lock());
    EXPECT_EQ(TempDir::read(lock()), own_pid());
    winapi::release_single_instance_lock();
    EXPECT_FALSE(std::filesystem::exists(lock()));
}

// Content that names no running process does not block a start; "12abc" is taken over even though
// it begins with digits.
TEST_F(SingleInstanceLock, StaleLockIsTakenOver) {
    // 999999999 lies above every system's highest process id.
    for (const char* content : {"0", "", "  \n", "not a number", "999999999", "-5", "12abc"}) {
        SCOPED_TRACE(content);
        dir.write("exp_tracker.lock", content);
        ASSERT_TRUE(winapi::acquire_single_instance_lock());
        EXPECT_EQ(TempDir::read(lock()), own_pid());
        winapi::release_single_instance_lock();
    }
}

// After a crash the next start may be given the crashed instance's id (Wine does so): a lock that
// names this very process cannot be another instance's, however it is written.
TEST_F(SingleInstanceLock, LockWithThisProcessesOwnIdIsStale) {
    const std::string pid = own_pid();
    for (const std::string& content :
         {pid, std::string("  ").append(pid).append("\n"), std::string("\t").append(pid).append("\r\n")}) {
        SCOPED_TRACE(content);
        dir.write("exp_tracker.lock", content);
        ASSERT_TRUE(winapi::acquire_single_instance_lock());
        EXPECT_EQ(TempDir::read(lock()), pid);
        winapi::release_single_instance_lock();
    }
}

TEST_F(SingleInstanceLock, LockThatCannotBeCreatedIsRefused) {
    // A folder of the lock's name can neither be removed (it is not empty) nor replaced.
    dir.write("exp_tracker.lock/keep", "x");
    // The refusal has to come back as false; an exception here would fail the test.
    EXPECT_FALSE(winapi::acquire_single_instance_lock());
    EXPECT_TRUE(std::filesystem::exists(dir / "exp_tracker.lock" / "keep"));
}

TEST_F(SingleInstanceLock, ReleaseRemovesAnyLockAndNeverFails) {
    winapi::release_single_instance_lock(); // nothing there
    // The test never acquired this lock, yet release removes it: the id inside is not compared
    // with the caller's.
    dir.write("exp_tracker.lock", "4242");
    winapi::release_single_instance_lock();
    EXPECT_FALSE(std::filesystem::exists(lock()));

    dir.write("exp_tracker.lock/keep", "x");
    LogCapture log;
    winapi::release_single_instance_lock(); // cannot be removed: one DEBUG line, below the threshold
    EXPECT_TRUE(log.lines().empty());
}

TEST(PidAlive, OnlyRunningProcesses) {
    EXPECT_TRUE(winapi::_pid_alive(base::current_process_id()));
    EXPECT_FALSE(winapi::_pid_alive(0));
    EXPECT_FALSE(winapi::_pid_alive(-1));
    EXPECT_FALSE(winapi::_pid_alive(999999999));
    // 1099511627776 does not fit a 32-bit process id. Cut to 32 bits it would become 0, which
    // kill() takes as the caller's own process group.
    EXPECT_FALSE(winapi::_pid_alive(1LL << 40));
}

} // namespace
