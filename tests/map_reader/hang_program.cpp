// Stands in for a program that never answers: writes the file it is given, if any, then waits an
// hour. The time-limit tests run it on every platform, Windows and Wine included.
#include <chrono>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
    if (argc > 1) {
        std::ofstream(argv[1]) << "started\n";
    }
    std::this_thread::sleep_for(std::chrono::hours(1));
    return 0;
}
