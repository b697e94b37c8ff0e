#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include <spdlog/sinks/base_sink.h>

#include "base/system_files.h"

namespace logging {

// The log file as a destination of the logger. spdlog's own file sinks take the name as narrow
// text, which on Windows is the ANSI code page; this one opens the path itself (UTF-16 there),
// so a folder named in any script works.
class LogFileSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Opens `file` for appending; throws std::system_error when it cannot.
    explicit LogFileSink(const std::filesystem::path& file);

    // When the file holds `limit` bytes or more: moves it to `file` + ".1" (replacing the one
    // before) and goes on in a new file, which starts with the lines this sink wrote before (up to
    // some 64 KB of them), so the lines of this start are read together. A file that cannot be moved
    // (on Windows while another instance has it open) is appended to as before. Only the holder of
    // the single-instance lock may call it: a move under a running instance's feet loses its lines.
    // Never throws.
    void rotate_if_large(std::uintmax_t limit);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    static constexpr std::size_t MAX_KEPT_BYTES = 64 * 1024;

    std::filesystem::path path_;
    base::AppendFile file_;
    // This sink's lines until the rotation has been decided.
    std::string kept_;
    bool keeping_ = true;
};

} // namespace logging
