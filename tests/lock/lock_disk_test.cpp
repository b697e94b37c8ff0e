// The lock on a real, small and full file system: the file can be created (tmpfs needs no block for
// an empty file) but the process id cannot be written into it.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "config/paths.h"
#include "small_disk.h"
#include "winapi/single_instance_lock.h"

namespace {

TEST(SingleInstanceLockOnAFullDisk, UnwritableLockIsAFailureOfItsOwnAndLeavesNoFile) {
    SmallDisk disk(64 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    }
    config::set_directories(disk.path(), disk.path());
    disk.fill();
    try {
        winapi::acquire_single_instance_lock();
        ADD_FAILURE() << "the lock was reported as taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot write exp_tracker.lock: No space left on device");
    }
    EXPECT_FALSE(std::filesystem::exists(disk / "exp_tracker.lock"));

    disk.free_space();
    EXPECT_TRUE(winapi::acquire_single_instance_lock());
    winapi::release_single_instance_lock();
}

TEST(SingleInstanceLockOnAFullDisk, ReadOnlyFolderCannotCreateTheLock) {
    SmallDisk disk(64 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    }
    config::set_directories(disk.path(), disk.path());
    disk.make_read_only();
    EXPECT_THROW(
        {
            try {
                winapi::acquire_single_instance_lock();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Cannot create exp_tracker.lock: Read-only file system");
                throw;
            }
        },
        std::runtime_error);
}

} // namespace
