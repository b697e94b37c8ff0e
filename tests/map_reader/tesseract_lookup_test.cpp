/*
 * Pins the order in which Tesseract is looked for: an existing configured path, then the
 * directories on PATH, then the copy under the resource folder, and no result when these fail.
 * Small executable scripts take the engine's place, and only the paths found are compared. The
 * lookup depends on process-wide state, so the tests replace PATH through ScopedEnv and put the
 * working directory and resource folder back by hand. Where log output matters, LogCapture is
 * created before the call so that a warning, or its absence, can be checked.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "config/paths.h"
#include "config/tesseract_lookup.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace {

// Sets an environment variable for the length of a test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid once the variable changes.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // A variable that was unset before is removed again rather than left as an empty string,
        // which programs can tell apart.
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

std::filesystem::path make_program(const TempDir& dir, const std::string& name) {
    std::filesystem::path file = dir.write(name, "#!/bin/sh\nexit 0\n");
    // The execute permission makes the file count as a program; the search test below leaves it
    // off one file to have that file passed over.
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file;
}

TEST(ResolveTesseract, ConfiguredFileComesBackUnchanged) {
    TempDir dir;
    // The name has a space and is not plain "tesseract", so a configured file is accepted under
    // whatever name it has.
    std::filesystem::path configured = make_program(dir, "my tesseract");
    LogCapture log;
    EXPECT_EQ(config::resolve_tesseract(configured.string()), configured);
    EXPECT_TRUE(log.lines().empty());
}

TEST(ResolveTesseract, MissingConfiguredPathWarnsAndSearchesThePath) {
    TempDir dir;
    std::filesystem::path program = make_program(dir, "tesseract");
    // The first entry does not exist, so the search has to get past it to reach the program in the
    // second.
    ScopedEnv path("PATH", "/nonexistent-dir:" + dir.path().string());
    LogCapture log;
    std::string missing = (dir / "nothing-here.exe").string();
    EXPECT_EQ(config::resolve_tesseract(missing), program);
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"[WARNING] Configured tesseract_path does not exist: " + missing});
}

TEST(ResolveTesseract, SearchSkipsDirectoriesAndFilesThatCannotRun) {
    TempDir first;
    TempDir second;
    // Directories normally carry execute permission too, so checking that permission alone would
    // wrongly accept this one.
    std::filesystem::create_directory(first / "tesseract");
    std::filesystem::path not_runnable = second.write("tesseract", "data");
    TempDir third;
    std::filesystem::path program = make_program(third, "tesseract");
    ScopedEnv path("PATH",
                   first.path().string() + ":" + second.path().string() + ":" + third.path().string());
    EXPECT_EQ(config::find_on_search_path("tesseract"), program);
    EXPECT_EQ(config::resolve_tesseract(""), program);
}

TEST(ResolveTesseract, NothingWhenNoPlaceHoldsIt) {
    TempDir empty;
    ScopedEnv path("PATH", empty.path().string());
    LogCapture log;
    EXPECT_EQ(config::resolve_tesseract(""), std::nullopt);
    EXPECT_TRUE(log.lines().empty());
}

TEST(ResolveTesseract, RelativeSearchResultsBecomeFullPaths) {
    TempDir dir;
    make_program(dir, "tesseract");
    std::filesystem::path old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ScopedEnv path("PATH", ".");
    std::optional<std::filesystem::path> found = config::find_on_search_path("tesseract");
    // Restored before the assertions, since a failing ASSERT_TRUE leaves the test at once and
    // later tests would run in the wrong directory.
    std::filesystem::current_path(old_cwd);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->is_absolute());
    // Compares the files rather than the spelling, so a "." left inside the full path does no
    // harm.
    EXPECT_TRUE(std::filesystem::equivalent(*found, dir / "tesseract"));
}

// The copy shipped with the program is the last resort: a configured or installed Tesseract wins.
TEST(ResolveTesseract, ShippedCopyComesAfterEveryOtherPlace) {
    TempDir resources;
    std::filesystem::path old_resources = config::resource_dir();
    config::set_resource_dir(resources.path());
    TempDir empty;
    // Hides any Tesseract installed on PATH, which would otherwise win over the shipped copy.
    ScopedEnv path("PATH", empty.path().string());
    EXPECT_EQ(config::resolve_tesseract(""), std::nullopt) << "no shipped folder";
    std::filesystem::create_directory(resources / "tesseract");
    EXPECT_EQ(config::resolve_tesseract(""), std::nullopt) << "a shipped folder without the program";

    std::filesystem::path shipped = make_program(resources, "tesseract/tesseract");
    EXPECT_EQ(config::find_shipped_tesseract(), shipped);
    EXPECT_EQ(config::resolve_tesseract(""), shipped);
    LogCapture log;
    EXPECT_EQ(config::resolve_tesseract((empty / "gone").string()), shipped);
    EXPECT_EQ(log.messages().size(), 1U) << "the warning for the configured path";

    TempDir installed;
    std::filesystem::path own = make_program(installed, "tesseract");
    EXPECT_EQ(config::resolve_tesseract(own.string()), own);
    // Nested over the earlier PATH override. Destruction runs in reverse, so this one brings back
    // the empty directory first and the outer one then restores the real PATH.
    ScopedEnv installed_path("PATH", installed.path().string());
    EXPECT_EQ(config::resolve_tesseract(""), own);
    config::set_resource_dir(old_resources);
}

TEST(DefaultTesseractPaths, LocalAppDataIsExpandedOrLeftAsItIs) {
    const auto& paths = config::_DEFAULT_TESSERACT_PATHS();
    EXPECT_EQ(config::path_to_utf8(paths[0]), R"(C:\Program Files\Tesseract-OCR\tesseract.exe)");
    EXPECT_EQ(config::path_to_utf8(paths[1]), R"(C:\Program Files (x86)\Tesseract-OCR\tesseract.exe)");
    std::string pattern = R"(%LOCALAPPDATA%\Programs\Tesseract-OCR\tesseract.exe)";
    // Without a value the placeholder stays in the text literally instead of becoming an empty
    // prefix.
    EXPECT_EQ(config::_expand_local_app_data(pattern, std::nullopt), pattern);
    EXPECT_EQ(config::_expand_local_app_data(pattern, std::string(R"(C:\Users\Ana\AppData\Local)")),
              R"(C:\Users\Ana\AppData\Local\Programs\Tesseract-OCR\tesseract.exe)");
    // The third default depends on the machine, so the expected path is built from the same
    // variable and the check holds whether or not it is set.
    const char* local = std::getenv("LOCALAPPDATA");
    EXPECT_EQ(
        config::path_to_utf8(paths[2]),
        config::_expand_local_app_data(pattern, local ? std::optional<std::string>(local) : std::nullopt));
}

} // namespace
