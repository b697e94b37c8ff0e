#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// File access done the way this operating system wants it: line breaks, the default code page,
// reading whole files and replacing a file without ever leaving a half-written one in its place.
namespace base {

// "\r\n" on Windows, "\n" elsewhere.
std::string_view native_line_break();

// A file refused by read_file_bytes because it holds more than the reader takes.
class FileTooLarge : public std::runtime_error {
public:
    FileTooLarge(std::uintmax_t size, std::uintmax_t limit)
        : std::runtime_error("the file is " + std::to_string(size) + " bytes, more than the " +
                             std::to_string(limit) + " it may have"),
          size_(size), limit_(limit) {}
    std::uintmax_t size() const { return size_; }
    std::uintmax_t limit() const { return limit_; }

private:
    std::uintmax_t size_;
    std::uintmax_t limit_;
};

// The whole content of `file`. Throws std::system_error when it cannot be opened or read (a folder
// counts as unreadable), and FileTooLarge ("the file is {size} bytes, more than the {limit} it may
// have") when it holds more than `max_bytes`: found from its size before anything is read, and from
// what was read when it grows meanwhile, so no more than `max_bytes` + 1 bytes are ever held.
std::string read_file_bytes(const std::filesystem::path& file,
                            std::uintmax_t max_bytes = std::numeric_limits<std::uintmax_t>::max());

// The text of `bytes`, read in the system's default code page (the ANSI code page on Windows,
// UTF-8 elsewhere), as UTF-8. Throws std::runtime_error when the bytes are not valid in it.
std::string decode_default_code_page(std::string_view bytes);

// Moves `from` to `to`, replacing a file that is there. Throws std::system_error.
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes `bytes` to a temporary file in the folder of `target`, flushes it to disk and then
// replaces `target` with it in one step, so `target` is always either the old or the new file.
// Throws std::system_error; the temporary file is removed then and `target` is untouched.
void write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// Creates `file` only when nothing of that name exists, writes `bytes` into it and closes it.
// Throws std::system_error: std::errc::file_exists (or the system's reason) when it cannot be
// created, and the system's reason when the write fails, in which case the created file stays.
void create_file_exclusively(const std::filesystem::path& file, std::string_view bytes);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using AppendFile = std::unique_ptr<std::FILE, FileCloser>;

// `file` opened for appending, created when absent, in binary mode (line breaks are written as
// given). Other processes may open and append to it at the same time, and programs started by
// this one do not inherit it. Throws std::system_error.
AppendFile open_for_appending(const std::filesystem::path& file);

// The id of this process.
long long current_process_id();

} // namespace base
