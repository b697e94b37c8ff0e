#pragma once

#include <filesystem>
#include <mutex>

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

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    base::AppendFile file_;
};

} // namespace logging
