// What environment a started program gets, on every platform (Windows and Wine included).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ocr/run_process.h"

namespace {

TEST(ProcessEnvironment, EntriesGivenArriveAndTheRestIsInherited) {
    const char* path = std::getenv("PATH");
    ASSERT_NE(path, nullptr);
    std::string out = ocr::run_process(PRINT_ENV_PROGRAM, {"EXPT_TEST_GIVEN", "PATH", "EXPT_TEST_NOT_SET"},
                                       std::nullopt, {"EXPT_TEST_GIVEN=given"})
                          .out;
    std::erase(out, '\r'); // Windows' line ends
    EXPECT_EQ(out, "given\n" + std::string(path) + "\n-\n");
}

} // namespace
