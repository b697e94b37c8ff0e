/*
 * Runs as the helper process if the arguments ask for it, otherwise runs the tests.
 */
#include "foreign_process.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (const int status = run_as_foreign_process(argc, argv); status >= 0) {
        return status;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
