/*
 * Passes the arguments to run and returns its exit status.
 */
#include "exp_tracker/start_up.h"

int main(int argc, char** argv) {
    return exp_tracker::run(argc, argv);
}
