// A stand-in for starting instances, for the take-over race test. Reads one-letter commands from
// standard input: 'a' tries the single-instance lock in the folder given as argument and answers
// 1 (taken) or 0 (refused); 'r' releases a lock it holds and answers r. Ends at end of input.
#include <cstdio>
#include <iostream>

#include "config/paths.h"
#include "winapi/single_instance_lock.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: lock_racer <folder>\n";
        return 2;
    }
    config::set_directories(argv[1], argv[1]);
    bool held = false;
    for (int command = std::getchar(); command != EOF; command = std::getchar()) {
        if (command == 'a') {
            held = winapi::acquire_single_instance_lock();
            std::cout << (held ? '1' : '0') << std::flush;
        } else if (command == 'r') {
            if (held) {
                winapi::release_single_instance_lock();
                held = false;
            }
            std::cout << 'r' << std::flush;
        }
    }
    if (held) {
        winapi::release_single_instance_lock();
    }
    return 0;
}
