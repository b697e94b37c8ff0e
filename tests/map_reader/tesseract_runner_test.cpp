#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "config/paths.h"
#include "config/tesseract_lookup.h"
#include "ocr/debug_images.h"
#include "ocr/map_name_reader.h"
#include "ocr/png_io.h"
#include "ocr/run_process.h"
#include "ocr/tesseract_runner.h"
#include "render_text.h"
#include "temp_dir.h"

namespace {

std::filesystem::path script(const TempDir& dir, const std::string& name, const std::string& body) {
    std::filesystem::path file = dir.write(name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file;
}

TEST(RunProcess, ArgumentsArriveUnchangedAndNoShellReadsThem) {
    TempDir dir;
    auto echo = script(dir, "echo-args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
    // Each argument would change if a shell read it: a space would split, $( ) would run a
    // command, * would expand, ; would end the command and the empty one would vanish. The
    // brackets printed by the script make the borders visible.
    ocr::ProcessOutput run = ocr::run_process(echo, {"a b", "$(touch pwned)", "*", "x;y", "", "\xC3\xA9"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "[a b][$(touch pwned)][*][x;y][][\xC3\xA9]");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned"));
}

TEST(RunProcess, FullPipesOnBothSidesDoNotBlock) {
    TempDir dir;
    // Far more than a pipe holds, interleaved on both outputs.
    auto noisy =
        script(dir, "noisy",
               "i=0; while [ $i -lt 2000 ]; do\n"
               "  echo 'out out out out out out out out out out out out out out out out out out'\n"
               "  echo 'err err err err err err err err err err err err err err err err err err' >&2\n"
               "  i=$((i+1)); done\nexit 3\n");
    // Each output gets 2000 * 72 = 144000 bytes. A parent that read one pipe to its end before the
    // other would hang, with the child stuck writing to the full one.
    ocr::ProcessOutput run = ocr::run_process(noisy, {});
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.out.size(), 2000u * 72u);
    EXPECT_EQ(run.err.size(), 2000u * 72u);
}

TEST(RunProcess, MissingProgramIsAStartError) {
    TempDir dir;
    EXPECT_THROW(ocr::run_process(dir / "no-such-program", {}), ocr::ProcessStartError);
}

// Tesseract's threads spin while they wait for each other, so it runs on one; the copy shipped
// with the program reads its own data, whatever the environment says. The rest of the environment
// is the program's own.
TEST(Tesseract, EnvironmentOfARun) {
    TempDir resources;
    const std::filesystem::path old_resources = config::resource_dir();
    config::set_resource_dir(resources.path());
    std::filesystem::create_directories(resources / "tesseract");
    const std::string body = "printf '%s %s' \"$OMP_THREAD_LIMIT\" \"$TESSDATA_PREFIX\"\n";
    const auto shipped = script(resources, "tesseract/tesseract", body);
    TempDir installed;
    const auto own = script(installed, "tesseract", body);
    ::setenv("OMP_THREAD_LIMIT", "8", 1);
    ::setenv("TESSDATA_PREFIX", "/old/tessdata", 1);
    EXPECT_EQ(ocr::run_tesseract(shipped, ocr::GrayImage(8, 8, 255)),
              "1 " + (resources / "tesseract" / "tessdata").string());
    EXPECT_EQ(ocr::run_tesseract(own, ocr::GrayImage(8, 8, 255)), "1 /old/tessdata");
    EXPECT_EQ(ocr::run_process(own, {}).out, "8 /old/tessdata");
    ::unsetenv("OMP_THREAD_LIMIT");
    ::unsetenv("TESSDATA_PREFIX");
    config::set_resource_dir(old_resources);
}

// Whether process `pid` has ended: gone, or a zombie that only waits to be reaped.
bool process_ended(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Waits until process `pid` has ended: a killed process goes a moment after the signal. The limit
// only keeps a broken test from hanging.
bool ends(const std::string& pid) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!process_ended(pid)) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

// Lets later runs start again when a test that ended them is over, however it ends.
struct AllowRunsAfterwards {
    ~AllowRunsAfterwards() { ocr::allow_process_runs(); }
};

// A program that never answers: the limit ends it, and so everything it started.
TEST(RunProcess, TimeLimitEndsAProgramThatNeverAnswers) {
    TempDir dir;
    auto hung = script(dir, "hung", "sleep 600 &\necho $! > '" + (dir / "child").string() + "'\nwait\n");
    EXPECT_THROW(ocr::run_process(hung, {}, std::chrono::milliseconds(300)), ocr::ProcessTimedOut);
    if (std::filesystem::exists(dir / "child")) {
        EXPECT_TRUE(ends(read_text(dir / "child")));
    }
    // Within its limit a program runs as always.
    EXPECT_EQ(ocr::run_process(script(dir, "quick", "echo done\n"), {}, std::chrono::minutes(5)).out,
              "done\n");
}

// At close: a run under way ends at once, with what it started, and no run starts afterwards.
TEST(RunProcess, EndingTheRunsEndsTheOneUnderWayAndRefusesNewOnes) {
    AllowRunsAfterwards allow;
    TempDir dir;
    const auto started = dir / "started";
    auto hung = script(dir, "hung",
                       "sleep 600 &\necho $$ $! > '" + started.string() + ".tmp'\nmv '" + started.string() +
                           ".tmp' '" + started.string() + "'\nwait\n");
    std::exception_ptr failure;
    std::thread run([&] {
        try {
            ocr::run_process(hung, {});
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Waits for the program, not for time; the limit only keeps a broken test from hanging.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
    }
    ocr::end_process_runs();
    run.join();
    ASSERT_TRUE(std::filesystem::exists(started));
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), ocr::ProcessCancelled);
    std::istringstream pids(read_text(started));
    std::string shell;
    std::string child;
    pids >> shell >> child;
    EXPECT_TRUE(process_ended(shell));
    EXPECT_TRUE(ends(child)) << "the program's own child ends with it";

    EXPECT_THROW(ocr::run_process(script(dir, "quick", "echo done\n"), {}), ocr::ProcessCancelled);
    ocr::allow_process_runs();
    EXPECT_EQ(ocr::run_process(dir / "quick", {}).out, "done\n");
}

TEST(Tesseract, EngineThatNeverAnswersIsStoppedAndItsImageRemoved) {
    TempDir dir;
    const auto image_named = dir / "image";
    auto hung = script(dir, "tesseract", "echo \"$1\" > '" + image_named.string() + "'\nexec sleep 600\n");
    EXPECT_THROW(ocr::run_tesseract(hung, ocr::GrayImage(8, 8, 255), std::chrono::milliseconds(300)),
                 ocr::TesseractTimeout);
    if (std::filesystem::exists(image_named)) {
        EXPECT_FALSE(std::filesystem::exists(read_text(image_named)));
    }
    // The program's own limit: far above a real read, which takes well under a second here.
    EXPECT_GE(ocr::TESSERACT_TIME_LIMIT, std::chrono::seconds(10));
}

TEST(Tesseract, FailureCarriesTheEnginesOwnMessage) {
    TempDir dir;
    auto failing =
        script(dir, "tesseract", "echo 'Error: could not read input' >&2\necho 'second line' >&2\nexit 1\n");
    ocr::GrayImage image(8, 8, 255);
    try {
        ocr::run_tesseract(failing, image);
        // FAIL records the failure and returns from the test; it is reached only when nothing was
        // thrown.
        FAIL() << "no error";
    } catch (const ocr::TesseractError& e) {
        // The two lines of error output arrive joined by a space, so the message stays on one
        // line.
        EXPECT_STREQ(e.what(), "Tesseract failed (exit status 1): Error: could not read input second line");
    }
    try {
        ocr::run_tesseract(dir / "missing-tesseract", image);
        FAIL() << "no error";
    } catch (const ocr::TesseractError& e) {
        EXPECT_NE(std::string(e.what()).find("Could not start"), std::string::npos) << e.what();
    }
}

TEST(Tesseract, OptionsAndTheTemporaryImage) {
    TempDir dir;
    // Stands in for the engine: shows its arguments and whether the image exists while it runs.
    auto fake = script(dir, "tesseract", "printf '%s|' \"$@\"; [ -s \"$1\" ] && printf 'image-there'\n");
    std::string out = ocr::run_tesseract(fake, ocr::GrayImage(8, 8, 255));
    EXPECT_TRUE(out.ends_with("|stdout|--psm|6|--oem|3|image-there")) << out;
    std::filesystem::path image = out.substr(0, out.find('|'));
    EXPECT_EQ(image.parent_path(), std::filesystem::temp_directory_path());
    EXPECT_EQ(image.extension(), ".png");
    EXPECT_FALSE(std::filesystem::exists(image));

    // Removed also when the engine fails, and each read gets its own name.
    auto failing = script(dir, "failing", "printf '%s' \"$1\" >&2; exit 2\n");
    std::string first;
    std::string second;
    try {
        ocr::run_tesseract(failing, ocr::GrayImage(8, 8, 255));
    } catch (const ocr::TesseractError& e) {
        first = e.what();
    }
    try {
        ocr::run_tesseract(failing, ocr::GrayImage(8, 8, 255));
    } catch (const ocr::TesseractError& e) {
        second = e.what();
    }
    EXPECT_NE(first, second);
    // The engine printed the image's path; other programs' images in the shared temp folder do
    // not count.
    for (const std::string& what : {first, second}) {
        const std::filesystem::path failed_image = what.substr(what.rfind(": ") + 2);
        EXPECT_EQ(failed_image.parent_path(), std::filesystem::temp_directory_path()) << what;
        EXPECT_FALSE(std::filesystem::exists(failed_image)) << what;
    }
}

TEST(Tesseract, OutputThatIsNotUtf8IsCleanedLikeAnyText) {
    TempDir dir;
    // The shell's printf turns the octal escapes into bytes: 377 and 300 can't occur in UTF-8, 342
    // 202 is a three-byte character cut short, and 205 is a continuation byte on its own. The name
    // must still be found among them.
    auto fake = script(dir, "tesseract", "printf 'Brin\\377dle\\300 Do\\342\\202cks\\n\\205\\n'\n");
    ocr::set_tesseract_path(fake);
    ocr::disable_debug_images();
    // The pixels don't matter, as the scripts ignore the image; the buffer only has to hold 4 * 3
    // pixels of three bytes.
    ocr::RgbImage capture{4, 3, std::vector<std::uint8_t>(4 * 3 * 3, 20)};
    EXPECT_EQ(ocr::read_map_capture(capture, {"Brindle Docks"}), (ocr::MapReading{"Brindle Docks", true}));
    auto silent = script(dir, "silent", "exit 0\n");
    // An engine that succeeds but prints nothing gives an empty reading, not an error.
    ocr::set_tesseract_path(silent);
    EXPECT_EQ(ocr::read_map_capture(capture, {"Brindle Docks"}), (ocr::MapReading{"", false}));
    ocr::set_tesseract_path({});
    ocr::reset_debug_dir();
}

TEST(Tesseract, RealEngineReadsARenderedName) {
    std::optional<std::filesystem::path> tesseract = config::resolve_tesseract("");
    if (!tesseract) {
        GTEST_SKIP() << "tesseract is not installed";
    }
    TempDir dir;
    // Large dark text on white, the easy case: the engine itself and its text on standard output.
    if (!find_convert()) {
        GTEST_SKIP() << "convert is not installed";
    }
    std::filesystem::path png = dir / "plain.png";
    std::vector<std::string> args{"-size",      "400x60",    "xc:white", "-font",         "DejaVu-Sans",
                                  "-pointsize", "32",        "-fill",    "black",         "-gravity",
                                  "center",     "-annotate", "+0+0",     "Brindle Docks", png.string()};
    ASSERT_EQ(ocr::run_process(*find_convert(), args).exit_code, 0);
    std::string text = ocr::recognise_png_file(*tesseract, png);
    // Searches within the text, since the engine may add line ends around the name.
    EXPECT_NE(text.find("Brindle Docks"), std::string::npos) << text;

    // A file that is not an image: the engine fails and says why.
    std::filesystem::path junk = dir.write("junk.png", "not an image");
    EXPECT_THROW(ocr::recognise_png_file(*tesseract, junk), ocr::TesseractError);
}

} // namespace
