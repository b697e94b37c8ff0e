#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ocr {

// What a finished program left behind.
struct ProcessOutput {
    // The exit status; for a program ended by a signal, 128 plus the signal number.
    int exit_code = 0;
    bool killed_by_signal = false;
    std::string out; // standard output, raw bytes
    std::string err; // standard error, raw bytes
};

// The program could not be started at all (missing, not executable, out of resources).
class ProcessStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `program` (a full path) with `args` (UTF-8) as its argument vector, never through a shell,
// with standard input empty, and waits for it without a time limit. Standard output and standard error
// are read at the same time, so a program that fills both pipes cannot block. On Windows no console
// window appears. Throws ProcessStartError when the program cannot be started.
ProcessOutput run_process(const std::filesystem::path& program, const std::vector<std::string>& args);

} // namespace ocr
