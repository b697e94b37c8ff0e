/*
 * Appends formatted log lines to a file and, until rotation is decided, keeps a copy of them in
 * memory. The first rotate_if_large ends that keeping whatever the file's size, so later calls
 * change nothing. The base sink holds mutex_ around sink_it_ and flush_; rotate_if_large takes it
 * itself.
 */
#include "base/log_file_sink.h"

#include <cerrno>
#include <exception>
#include <system_error>

namespace logging {

LogFileSink::LogFileSink(const std::filesystem::path& file)
    : path_(file), file_(base::open_for_appending(file)) {}

void LogFileSink::rotate_if_large(std::uintmax_t limit) {
    std::lock_guard lock(mutex_);
    const bool keeping = keeping_;
    keeping_ = false;
    std::string kept = std::move(kept_);
    kept_.clear();
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path_, ec);
    // A failed file_size returns the largest value, which would pass for a huge file, so ec is
    // tested as well.
    if (!keeping || ec || size < limit) {
        return;
    }
    std::filesystem::path older = path_;
    older += ".1";
    file_.reset(); // Windows cannot move a file that is open
    std::filesystem::rename(path_, older, ec);
    try {
        file_ = base::open_for_appending(path_);
    } catch (const std::exception&) {
        // Back to the moved file if the new one cannot be made; without either, standard error
        // still gets every line.
        try {
            file_ = base::open_for_appending(ec ? path_ : older);
        } catch (const std::exception&) {
        }
        return;
    }
    // After a failed move the old file is still in use and already holds the kept lines; copying
    // them would double them.
    if (!ec && !kept.empty()) {
        std::fwrite(kept.data(), 1, kept.size(), file_.get());
        std::fflush(file_.get());
    }
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    if (keeping_ && kept_.size() + line.size() <= MAX_KEPT_BYTES) {
        kept_.append(line.data(), line.size());
    }
    if (!file_) {
        return;
    }
    if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size()) {
        throw std::system_error(errno, std::generic_category(), "cannot write to the log file");
    }
}

void LogFileSink::flush_() {
    if (file_) {
        std::fflush(file_.get());
    }
}

} // namespace logging
