#pragma once

#include <filesystem>

namespace winapi {

// Takes "exp_tracker.lock" in the writable directory: true when this process now holds it, false
// when another running instance holds it (_lock_owner_running). Throws std::runtime_error "Cannot write
// exp_tracker.lock: {reason}" (or "Cannot create ...") when the lock cannot be made for another reason, such
// as a full disk or a read-only folder; a file that was created but could not be written is removed first.
bool acquire_single_instance_lock();
// Removes the lock file; never fails.
void release_single_instance_lock();
// Whether a process with this id runs.
bool _pid_alive(long long pid);

// Whether the process `pid` started after `file` was last written, so that it cannot be the one
// that wrote it: the id was given to it after the writer had ended. Windows compares the process's
// creation time with the file's last write time; elsewhere, and whenever either time cannot be
// read, false.
bool _pid_started_after(long long pid, const std::filesystem::path& file);

// Whether the lock file `file`, holding `pid` (0 when it names none), belongs to a running instance:
// the id is not 0, not this process's own, names a running process, and that process did not start
// after the file was written. Anything else is a stale lock that a start takes over.
bool _lock_owner_running(long long pid, const std::filesystem::path& file);

} // namespace winapi
