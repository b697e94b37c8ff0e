// The time limit and the end of all runs with a real program that hangs, on every platform.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>

#include "ocr/run_process.h"
#include "temp_dir.h"

namespace {

// Lets later runs start again when a test that ended them is over, however it ends.
struct AllowRunsAfterwards {
    ~AllowRunsAfterwards() { ocr::allow_process_runs(); }
};

TEST(ProcessLimit, ProgramThatNeverAnswersIsEndedAtItsLimit) {
    EXPECT_THROW(ocr::run_process(HANG_PROGRAM, {}, std::chrono::milliseconds(500)), ocr::ProcessTimedOut);
}

TEST(ProcessLimit, EndingTheRunsEndsAProgramWithoutALimit) {
    AllowRunsAfterwards allow;
    TempDir dir;
    const std::filesystem::path started = dir / "started";
    std::exception_ptr failure;
    std::thread run([&] {
        try {
            ocr::run_process(HANG_PROGRAM, {started.string()});
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Waits for the program, not for time; the limit only keeps a broken test from hanging.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
    }
    ocr::end_process_runs();
    run.join();
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), ocr::ProcessCancelled);
    EXPECT_THROW(ocr::run_process(HANG_PROGRAM, {}, std::chrono::milliseconds(500)), ocr::ProcessCancelled);
}

} // namespace
