#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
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

// The program ran longer than its time limit and was ended.
class ProcessTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program was ended, or not started, because end_process_runs() was called.
class ProcessCancelled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `program` (a full path) with `args` (UTF-8) as its argument vector, never through a shell,
// with standard input empty, and waits for it, at most `time_limit` when one is given. Standard
// output and standard error are read at the same time, so a program that fills both pipes cannot
// block. On Windows no console window appears. Throws ProcessStartError when the program cannot be
// started, ProcessTimedOut when it ran past the limit, and ProcessCancelled when the runs were
// ended; in both last cases the program (off Windows its whole process group) is killed first.
// `environment` holds "NAME=value" entries that the program gets in place of ours of the same name;
// the rest of our environment it inherits.
ProcessOutput run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                          std::optional<std::chrono::milliseconds> time_limit = std::nullopt,
                          const std::vector<std::string>& environment = {});

// Ends every program that run_process is waiting for now, and makes later calls refuse to start one,
// until allow_process_runs(). The program calls it once, when it closes, so that no child outlives
// it. Any thread.
void end_process_runs();
void allow_process_runs();

} // namespace ocr
