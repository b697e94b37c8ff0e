/*
 * Checks how paths are built on the writable and the resource folder, how the icon is searched for
 * in both, and where the running program lies.
 */
#include <gtest/gtest.h>

#include "base/executable_dir.h"
#include "config/paths.h"
#include "temp_dir.h"

TEST(Paths, JoinOnEachBase) {
    // Two different folders, so that a path built on the wrong one is noticed.
    TempDir writable, resource;
    config::set_directories(writable.path(), resource.path());
    EXPECT_EQ(config::writable_path({"templates", "exp", "3.png"}),
              writable.path() / "templates" / "exp" / "3.png");
    EXPECT_EQ(config::resource_path({"exp_table.json"}), resource.path() / "exp_table.json");
    EXPECT_EQ(config::writable_path(), writable.path());
}

TEST(Paths, IconPrefersResourceThenWritable) {
    TempDir writable, resource;
    config::set_directories(writable.path(), resource.path());
    EXPECT_FALSE(config::get_icon_path());
    writable.write("icon.ico", "w");
    EXPECT_EQ(config::get_icon_path(), writable / "icon.ico");
    // Both folders now hold an icon, so this step shows which one wins.
    resource.write("icon.ico", "r");
    EXPECT_EQ(config::get_icon_path(), resource / "icon.ico");
}

TEST(Paths, ExecutableDirIsTheTestBinaryFolder) {
    // The binary's name has an ending only on Windows, so either name will do.
    EXPECT_TRUE(std::filesystem::exists(base::executable_dir() / "test_config") ||
                std::filesystem::exists(base::executable_dir() / "test_config.exe"));
}
