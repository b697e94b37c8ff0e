#include "winapi/single_instance_lock.h"

#include <charconv>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "base/directory_guard.h"
#include "base/logging.h"
#include "base/system_files.h"
#include "config/paths.h"

namespace winapi {
namespace {

std::filesystem::path lock_file() {
    return config::writable_path({config::LOCK_FILE_NAME});
}

// The id a lock file names: its text without surrounding whitespace as a decimal integer; 0 when the
// text is empty, not an integer or cannot be read.
long long read_lock_pid(const std::filesystem::path& file) {
    std::string text;
    try {
        text = base::read_file_bytes(file);
    } catch (const std::exception&) {
        return 0;
    }
    std::string_view view = text;
    constexpr std::string_view WHITESPACE = " \t\n\r\f\v";
    auto first = view.find_first_not_of(WHITESPACE);
    if (first == std::string_view::npos) {
        return 0;
    }
    view = view.substr(first, view.find_last_not_of(WHITESPACE) - first + 1);
    if (view.starts_with('+')) {
        view.remove_prefix(1);
    }
    long long pid = 0;
    auto result = std::from_chars(view.data(), view.data() + view.size(), pid);
    if (result.ec != std::errc{} || result.ptr != view.data() + view.size()) {
        return 0;
    }
    return pid;
}

} // namespace

bool _lock_owner_running(long long pid, const std::filesystem::path& file) {
    // An id is given again once its process has ended. This process cannot have written a lock it
    // is only now taking (after a crash Wine gives the next start the same id), and a process that
    // started after the file was written did not write it either.
    return pid != 0 && pid != base::current_process_id() && _pid_alive(pid) && !_pid_started_after(pid, file);
}

bool acquire_single_instance_lock() {
    auto file = lock_file();
    // Two instances that find the same stale lock would both remove it and both create their own.
    // Holding the folder for the whole read-remove-create sequence makes the second one find the
    // first one's finished lock instead.
    base::DirectoryGuard guard(config::writable_dir());

    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        if (_lock_owner_running(read_lock_pid(file), file)) {
            return false;
        }
        std::filesystem::remove(file, ec); // a failure shows in the creation below
    }
    // A stale file that could not be removed makes the creation fail: a refusal as before, since
    // that file (or another instance's) is in the way.
    bool in_the_way = std::filesystem::exists(file, ec);
    try {
        base::create_file_exclusively(file, std::to_string(base::current_process_id()));
    } catch (const std::system_error& e) {
        if (in_the_way || e.code() == std::errc::file_exists) {
            return false;
        }
        // The folder guard keeps other instances out, so a file there now is the one just created
        // without its id: left behind, it would make every later start say "Already Running".
        bool created = std::filesystem::exists(file, ec);
        if (created) {
            std::filesystem::remove(file, ec);
        }
        throw std::runtime_error(std::string(created ? "Cannot write " : "Cannot create ") +
                                 std::string(config::LOCK_FILE_NAME) + ": " + e.code().message());
    }
    return true;
}

void release_single_instance_lock() {
    auto file = lock_file();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        return;
    }
    try {
        std::filesystem::remove(file);
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::debug, "Could not remove lockfile", e);
    }
}

} // namespace winapi
