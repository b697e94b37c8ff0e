// A stand-in for a starting instance, for the take-over race test: waits for a byte on standard input,
// tries the single-instance lock in the folder given as argument, prints 1 (taken) or 0 (refused),
// then holds it until standard input closes and releases it on the way out.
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
    if (std::getchar() == EOF) {
        return 2;
    }
    bool taken = winapi::acquire_single_instance_lock();
    std::cout << (taken ? "1" : "0") << std::endl;
    while (std::getchar() != EOF) {
    }
    if (taken) {
        winapi::release_single_instance_lock();
    }
    return 0;
}
