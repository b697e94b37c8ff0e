// The session log on a real, small and full file system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/paths.h"
#include "small_disk.h"
#include "temp_dir.h"
#include "tracker/session_log.h"

namespace {

// A full disk cuts an append mid-row; once space is back the next row must not run onto it.
TEST(SessionLogOnAFullDisk, NextRowAfterACutOffRowStaysWhole) {
    SmallDisk disk(64 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    }
    config::set_directories(disk.path(), disk.path());
    // Ten bytes left in the file's last page and no free page: the row is cut after ten bytes.
    const std::string header = "date,start_time,end_time,duration_min,map,level,exp_gained,exp_per_hour\r\n";
    const std::string seed = header + std::string(4096 - header.size() - 12, 'x') + "\r\n";
    std::ofstream(tracker::SESSIONS_CSV(), std::ios::binary) << seed;
    disk.fill();
    tracker::CsvRow row{"2024-03-05", "12:00:00", "12:12:30", "12.5", "Forest Path", 57, 1234567, 5925921};
    EXPECT_THROW(tracker::append_csv(row), std::filesystem::filesystem_error);
    const std::string cut = TempDir::read(tracker::SESSIONS_CSV()).substr(seed.size());
    ASSERT_EQ(cut, "2024-03-05");

    disk.free_space();
    row.map = "Cave";
    tracker::append_csv(row);
    EXPECT_EQ(TempDir::read(tracker::SESSIONS_CSV()),
              seed + cut + "\r\n2024-03-05,12:00:00,12:12:30,12.5,Cave,57,1234567,5925921\r\n");
}

} // namespace
