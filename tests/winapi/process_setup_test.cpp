#include "winapi/process_setup.h"

#include "log_capture.h"

#include <gtest/gtest.h>

// Off Windows the process set-up has nothing to do.
TEST(ProcessSetupElsewhere, DoesNothingAndLogsNothing) {
    LogCapture log;
    winapi::init_process();
    EXPECT_TRUE(log.lines().empty());
}
