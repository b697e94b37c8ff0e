#include "winapi/process_setup.h"
#include "winapi/single_instance_lock.h"

#include "base/logging.h"

#include "foreign_process.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// Wine lets every process count as DPI-aware already and refuses the call; what matters is
// that the chain stops at the first step that exists, without a crash and without the warning.
TEST(InitProcess, SetsAwarenessAndLowersThePriority) {
    logging::log().set_level(spdlog::level::debug);
    LogCapture log;
    winapi::init_process();
    logging::log().set_level(spdlog::level::info);

    EXPECT_FALSE(log.contains("Could not set DPI awareness")) << testing::PrintToString(log.messages());
    EXPECT_FALSE(log.contains("Could not lower process priority")) << testing::PrintToString(log.messages());
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));

    // A second call finds everything set already and still says nothing.
    LogCapture again;
    winapi::init_process();
    EXPECT_TRUE(again.lines().empty()) << testing::PrintToString(again.messages());
}

TEST(PidAlive, AnswersForRunningEndedAndImpossibleIds) {
    EXPECT_TRUE(winapi::_pid_alive(static_cast<long long>(GetCurrentProcessId())));
    const auto other = ForeignProcess::with_window("Other");
    EXPECT_TRUE(winapi::_pid_alive(other.id()));
    EXPECT_FALSE(winapi::_pid_alive(ForeignProcess::ended_process_id()));
    for (const long long id : {0LL, -1LL, -4LL, 0x100000000LL + GetCurrentProcessId()}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(winapi::_pid_alive(id));
    }
}

} // namespace
