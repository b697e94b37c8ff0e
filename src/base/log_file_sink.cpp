/*
 * Formats each message and appends it to a file that stays open as long as the sink.
 */
#include "base/log_file_sink.h"

#include <cerrno>
#include <system_error>

namespace logging {

LogFileSink::LogFileSink(const std::filesystem::path& file) : file_(base::open_for_appending(file)) {}

// base_sink calls this with its mutex held, so lines cannot interleave.
void LogFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size()) {
        throw std::system_error(errno, std::generic_category(), "cannot write to the log file");
    }
}

void LogFileSink::flush_() {
    std::fflush(file_.get());
}

} // namespace logging
