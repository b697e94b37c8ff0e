#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <spdlog/sinks/sink.h>
#include <spdlog/spdlog.h>

// The one log of the process: logger "exp_tracker", lines like
// "2026-12-15 09:05:03,042 [INFO] message", threshold INFO.
namespace logging {

inline constexpr const char* LOGGER_NAME = "exp_tracker";

// Beyond this size the log is moved aside at the next start that takes the single-instance lock, to
// `file` + ".1" (replacing the one before), so it never grows without bound and the lines before
// this start can still be read.
inline constexpr std::uintmax_t LOG_ROTATE_BYTES = std::uintmax_t{5} << 20;

// Opens `file` for appending (shared with other instances) and sends every line there and to
// standard error. Throws std::system_error when the file cannot be opened.
void setup_log(const std::filesystem::path& file);

// Moves a log file of LOG_ROTATE_BYTES or more aside and goes on in a new one that begins with this
// start's lines so far. Only once the single-instance lock is held: a start that is refused must
// leave the running instance's file where it is. Does something only at its first call after
// setup_log; never throws.
void rotate_log_if_large();

// The process logger. Before setup_log it writes to standard error only.
spdlog::logger& log();

// Extra destination for lines (tests capture the log with this); uses the same line format.
void add_sink(const spdlog::sink_ptr& sink);
void remove_sink(const spdlog::sink_ptr& sink);

// "kind: message" of a failure, for the lines that follow a logged failure.
std::string describe_failure(const std::exception& e);

// Logs `message` followed on the next line by the failure's kind and message.
void log_failure(spdlog::level::level_enum level, std::string_view message, const std::exception& e);

} // namespace logging
