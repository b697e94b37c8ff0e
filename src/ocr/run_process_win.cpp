// Starting a program on Windows: CreateProcessW without a console window, pipes for standard output
// and standard error (read on two threads), and only those handles inherited. A third thread ends
// the program when its time limit passes or the runs are ended.
#include "ocr/run_process.h"

#include "base/wide_text.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace ocr {
namespace {

// Sole owner of a Windows handle: moving hands it over and empties the source, copying is
// disabled, and the destructor closes whatever is still held. Every early exit by exception in
// this code relies on that to release pipe ends and process handles.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        // Without this check, a self-move would close the handle and then keep nothing.
        if (this != &other) {
            reset();
            h_ = std::exchange(other.h_, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return h_; }
    void reset() {
        // Both null and INVALID_HANDLE_VALUE count as empty, since Windows calls use one or the
        // other to report failure.
        if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h_);
        }
        h_ = nullptr;
    }

private:
    HANDLE h_ = nullptr;
};

// Turns a Windows error code into UTF-8 text. The system allocates the buffer, so it is copied and
// then released with LocalFree. Trailing line breaks and spaces are stripped so that the text can
// end a message, and a code without any text gives, for example, "error 1234".
std::string system_message(DWORD error) {
    wchar_t* buffer = nullptr;
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                        FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) {
        ::LocalFree(buffer);
    }
    while (!message.empty() &&
           (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
        message.pop_back();
    }
    if (message.empty()) {
        return "error " + std::to_string(error);
    }
    return base::utf8_from_wide(message);
}

// One argument quoted so that the C runtime's command-line parser gives it back unchanged.
void append_quoted(std::wstring& command_line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        command_line += arg;
        return;
    }
    command_line += L'"';
    // The loop has no end condition of its own, because backslashes can be judged only by what
    // follows them; it leaves once a run of them, possibly of length zero, reaches the end of the
    // argument.
    for (auto it = arg.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != arg.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == arg.end()) {
            command_line.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            // Doubling keeps the backslashes literal and the extra one escapes the quote: one
            // backslash before a quote becomes three.
            command_line.append(backslashes * 2 + 1, L'\\');
        } else {
            command_line.append(backslashes, L'\\');
        }
        command_line += *it;
    }
    command_line += L'"';
}

struct Pipe {
    Handle read_end;
    Handle write_end; // inheritable: the child's end
};

// Both ends start out inheritable through `sa`; the flag is then taken off the read end, which
// stays with this process. The write end must keep it, because the handle list accepts inheritable
// handles only.
Pipe make_pipe() {
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, &sa, 0)) {
        throw ProcessStartError("Could not create a pipe: " + system_message(::GetLastError()));
    }
    Pipe pipe{Handle(read_end), Handle(write_end)};
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

// Gives the child an inheritable handle to the null device, so a read of its standard input meets
// end-of-file at once instead of waiting.
Handle open_null_input() {
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE h = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        throw ProcessStartError("Could not open NUL: " + system_message(::GetLastError()));
    }
    return Handle(h);
}

// Appends to `sink` until ReadFile fails or returns no bytes. On a pipe the failure comes once the
// last write handle is closed, so the caller must close its own copy first or this never returns.
void read_all(HANDLE pipe, std::string& sink) {
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        sink.append(buffer, got);
    }
}

// The attribute list that limits inheritance to the three handles of this child, so a program that
// another thread starts at the same time does not inherit them.
class HandleList {
public:
    // The list refers to the caller's `handles` array instead of copying it, so that array must
    // outlive this object.
    explicit HandleList(HANDLE* handles, std::size_t count) {
        // The first call is expected to fail; it only reports how many bytes a list with one
        // attribute needs.
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_ = std::make_unique<char[]>(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
        if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
            throw ProcessStartError("Could not prepare the process attributes: " +
                                    system_message(::GetLastError()));
        }
        if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                         count * sizeof(HANDLE), nullptr, nullptr)) {
            // Saved before the cleanup call, which could overwrite it. The cleanup is explicit
            // because the destructor does not run when a constructor throws.
            DWORD error = ::GetLastError();
            ::DeleteProcThreadAttributeList(list_);
            throw ProcessStartError("Could not prepare the process attributes: " + system_message(error));
        }
    }
    ~HandleList() { ::DeleteProcThreadAttributeList(list_); }
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

private:
    std::unique_ptr<char[]> storage_;
    // Points into `storage_`; the destructor's body deletes the list before that memory is freed.
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// end_process_runs(): a manual-reset event that every run waits on beside its program.
struct EndSignal {
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> ended{false};
};

EndSignal& end_signal() {
    static EndSignal signal;
    return signal;
}

enum class RunEnd { FINISHED, TIMED_OUT, CANCELLED };

// Waits until `process` ends, the limit passes or the runs are ended; in the last two cases ends
// the process, which closes its pipe ends and so ends the reads.
RunEnd watch_process(HANDLE process, std::optional<std::chrono::milliseconds> time_limit) {
    HANDLE waits[2] = {process, end_signal().event};
    const DWORD count = waits[1] != nullptr ? 2 : 1;
    const DWORD limit =
        time_limit ? static_cast<DWORD>(std::min<long long>(time_limit->count(), 0x7FFFFFFF)) : INFINITE;
    const DWORD woke = ::WaitForMultipleObjects(count, waits, FALSE, limit);
    // Wine gives a Linux program that it starts (a test set-up) a handle that cannot be waited for:
    // such a run has no limit, and ends when its pipes do.
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) {
        return RunEnd::FINISHED;
    }
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, INFINITE);
    return woke == WAIT_TIMEOUT ? RunEnd::TIMED_OUT : RunEnd::CANCELLED;
}

// Our environment block with `overrides` ("NAME=value", UTF-8) in place of the entries of the same
// name (names compare without case, as Windows does), ending in two NULs.
std::wstring child_environment(const std::vector<std::string>& overrides) {
    std::vector<std::wstring> wide_overrides;
    for (const std::string& entry : overrides) {
        wide_overrides.push_back(base::wide_from_utf8(entry));
    }
    auto name_of = [](std::wstring_view entry) {
        // A name may start with '=' (the hidden per-drive folders, "=C:=C:\\").
        return entry.substr(0, entry.find(L'=', 1));
    };
    auto same_name = [](std::wstring_view a, std::wstring_view b) {
        return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                    static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
    };
    std::wstring block;
    if (wchar_t* ours = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = ours; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring_view name = name_of(entry);
            if (std::none_of(wide_overrides.begin(), wide_overrides.end(),
                             [&](const std::wstring& o) { return same_name(name_of(o), name); })) {
                block.append(entry).push_back(L'\0');
            }
        }
        FreeEnvironmentStringsW(ours);
    }
    for (const std::wstring& entry : wide_overrides) {
        block.append(entry).push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

} // namespace

ProcessOutput run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                          std::optional<std::chrono::milliseconds> time_limit,
                          const std::vector<std::string>& environment) {
    if (end_signal().ended) {
        throw ProcessCancelled("Not started: the program is closing");
    }
    std::wstring application = program.wstring();
    std::wstring command_line;
    append_quoted(command_line, application);
    for (const std::string& arg : args) {
        command_line += L' ';
        append_quoted(command_line, base::wide_from_utf8(arg));
    }

    Pipe out = make_pipe();
    Pipe err = make_pipe();
    Handle input = open_null_input();
    HANDLE inherited[3] = {input.get(), out.write_end.get(), err.write_end.get()};
    HandleList handle_list(inherited, 3);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = out.write_end.get();
    startup.StartupInfo.hStdError = err.write_end.get();
    startup.lpAttributeList = handle_list.get();

    std::wstring environment_block = child_environment(environment);
    PROCESS_INFORMATION info{};
    // The application name is given, so the command line's first word is never searched for.
    if (!::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                          environment_block.data(), nullptr, &startup.StartupInfo, &info)) {
        DWORD error = ::GetLastError();
        throw ProcessStartError("Could not start " + base::utf8_from_wide(application) + ": " +
                                system_message(error));
    }
    Handle process(info.hProcess);
    Handle thread(info.hThread);

    // Only the child keeps the write ends, so the reads end when it exits.
    out.write_end.reset();
    err.write_end.reset();
    input.reset();

    ProcessOutput result;
    RunEnd end = RunEnd::FINISHED;
    std::thread watcher([&] { end = watch_process(process.get(), time_limit); });
    std::thread err_reader([&] { read_all(err.read_end.get(), result.err); });
    read_all(out.read_end.get(), result.out);
    err_reader.join();
    watcher.join();
    if (end == RunEnd::TIMED_OUT) {
        throw ProcessTimedOut(base::utf8_from_wide(application) + " gave no answer within " +
                              std::to_string((time_limit->count() + 999) / 1000) + " s and was ended");
    }
    if (end == RunEnd::CANCELLED) {
        throw ProcessCancelled(base::utf8_from_wide(application) + " was ended: the program is closing");
    }

    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    result.exit_code = static_cast<int>(code);
    return result;
}

void end_process_runs() {
    EndSignal& signal = end_signal();
    signal.ended = true;
    if (signal.event != nullptr) {
        ::SetEvent(signal.event);
    }
}

void allow_process_runs() {
    EndSignal& signal = end_signal();
    if (signal.event != nullptr) {
        ::ResetEvent(signal.event);
    }
    signal.ended = false;
}

} // namespace ocr
