/*
 * Does the file work through Win32 calls, with paths passed as wide strings and put into error
 * messages as UTF-8. Handle closes a file handle when its function returns or throws, and a failed
 * call becomes std::system_error carrying the Win32 code. An atomic write fills a temporary file
 * beside the target, flushes and closes it, then moves it over the target. Text in the ANSI code
 * page reaches UTF-8 by way of UTF-16.
 */
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include <share.h>
#include <windows.h>

#include "base/system_files.h"
#include "base/utf8.h"

namespace base {
namespace {

[[noreturn]] void throw_last_error(const std::string& what, const std::filesystem::path& file) {
    // The code is fetched before the message is built, because the conversions and allocations
    // below may make system calls that overwrite it.
    DWORD code = GetLastError();
    throw std::system_error(static_cast<int>(code), std::system_category(),
                            what + " " + reinterpret_cast<const char*>(file.u8string().c_str()));
}

// Closes the handle on every way out.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null, so a null test would miss
    // it.
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    bool close() {
        bool ok = true;
        if (valid()) {
            ok = CloseHandle(h_) != 0;
            h_ = INVALID_HANDLE_VALUE;
        }
        return ok;
    }

private:
    HANDLE h_;
};

} // namespace

std::string_view native_line_break() {
    return "\r\n";
}

std::string read_file_bytes(const std::filesystem::path& file, std::uintmax_t max_bytes) {
    // The share flags let other programs write, rename or delete the file while it is read, and
    // let this open succeed while another program has it open for writing. A folder is already
    // refused here, as opening one needs a flag that is not given.
    Handle h(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) {
        throw_last_error("cannot open", file);
    }
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h.get(), &size) && static_cast<std::uintmax_t>(size.QuadPart) > max_bytes) {
        throw FileTooLarge(static_cast<std::uintmax_t>(size.QuadPart), max_bytes);
    }
    std::string bytes;
    char buffer[65536];
    while (true) {
        DWORD got = 0;
        if (!ReadFile(h.get(), buffer, sizeof buffer, &got, nullptr)) {
            throw_last_error("cannot read", file);
        }
        // A successful read of zero bytes marks the end of the file.
        if (got == 0) {
            return bytes;
        }
        bytes.append(buffer, got);
        if (bytes.size() > max_bytes) {
            throw FileTooLarge(bytes.size(), max_bytes); // it grew after the size was looked at
        }
    }
}

std::string decode_default_code_page(std::string_view bytes) {
    // MultiByteToWideChar fails on a length of zero, so without this an empty file would be
    // reported as undecodable.
    if (bytes.empty()) {
        return {};
    }
    if (GetACP() == CP_UTF8) {
        check_utf8(bytes);
        return std::string(bytes);
    }
    // The conversion calls take lengths as int, so a larger size would not survive the cast below.
    if (bytes.size() > 0x7FFFFFFF) {
        throw std::runtime_error("file too large to decode");
    }
    int in_size = static_cast<int>(bytes.size());
    // Each conversion runs twice, first without a buffer to learn the size, then to fill it. In
    // code page 1252 the byte 0xE9 gives one UTF-16 unit, which becomes the two UTF-8 bytes 0xC3
    // 0xA9. MB_ERR_INVALID_CHARS makes invalid bytes fail instead of being replaced.
    int wide_size = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), in_size, nullptr, 0);
    if (wide_size <= 0) {
        throw std::runtime_error("cannot decode the bytes in the ANSI code page " + std::to_string(GetACP()));
    }
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), in_size, wide.data(), wide_size);
    int utf8_size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(utf8_size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, utf8.data(), utf8_size, nullptr, nullptr);
    return utf8;
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Write-through holds the call back until the move has reached the disk. Copying is not
    // allowed by the flags, so a move to another volume fails.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw_last_error(
            "cannot move " + std::string(reinterpret_cast<const char*>(from.u8string().c_str())) + " to", to);
    }
}

void write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
    auto temp = target;
    temp += L".tmp";
    try {
        Handle h(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr));
        if (!h.valid()) {
            throw_last_error("cannot create", temp);
        }
        while (!bytes.empty()) {
            // WriteFile takes a 32-bit length, so large content goes out in pieces of at most 256
            // MiB: 600 MiB is offered as 256, 256 and 88.
            DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
            DWORD written = 0;
            if (!WriteFile(h.get(), bytes.data(), chunk, &written, nullptr)) {
                throw_last_error("cannot write", temp);
            }
            bytes.remove_prefix(written);
        }
        if (!FlushFileBuffers(h.get())) {
            throw_last_error("cannot flush", temp);
        }
        // The handle shares nothing, so the move below would fail while it is open.
        if (!h.close()) {
            throw_last_error("cannot close", temp);
        }
        replace_file(temp, target);
    } catch (...) {
        // Unwinding has closed the handle by now, which the deletion needs for the same reason as
        // the move.
        DeleteFileW(temp.c_str());
        throw;
    }
}

void create_file_exclusively(const std::filesystem::path& file, std::string_view bytes) {
    // CREATE_NEW fails if the name exists, testing and creating in one step. Others may read or
    // delete the file during the write, but not write to it.
    Handle h(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) {
        throw_last_error("cannot create", file);
    }
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
            throw_last_error("cannot write", file);
        }
        bytes.remove_prefix(written);
    }
    if (!h.close()) {
        throw_last_error("cannot close", file);
    }
}

AppendFile open_for_appending(const std::filesystem::path& file) {
    // "N": not inherited by the programs this one starts (they inherit the handles they need).
    AppendFile stream(_wfsopen(file.c_str(), L"abN", _SH_DENYNO));
    if (!stream) {
        // _wfsopen belongs to the C runtime and reports through errno, so the generic category
        // fits here, not the system one.
        throw std::system_error(errno, std::generic_category(),
                                "cannot open for appending " +
                                    std::string(reinterpret_cast<const char*>(file.u8string().c_str())));
    }
    return stream;
}

long long current_process_id() {
    return static_cast<long long>(GetCurrentProcessId());
}

} // namespace base
