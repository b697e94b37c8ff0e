#pragma once

#include <filesystem>

// The entry point's sequence: log, banner, EXP table, process set-up, single-instance lock, then the
// main window until it closes.
namespace exp_tracker {

// "exp_tracker.log" in the writable directory.
std::filesystem::path _LOG_FILE();

// Runs the program and returns its exit status: 0 after a normal end and after a refused start;
// non-zero, with a report on standard error, when the log cannot be opened or a failure escapes the
// window (the lock is released first). When the log or the lock cannot be written, a "Cannot Start"
// box says why before the non-zero end. Not called "main": Qt's Windows headers rename every
// function of that name to qMain.
int run(int& argc, char** argv);

} // namespace exp_tracker
