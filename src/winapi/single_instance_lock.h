#pragma once

namespace winapi {

// Takes "exp_tracker.lock" in the writable directory: true when this process now holds it, false
// when another running instance holds it. Throws std::runtime_error "Cannot write exp_tracker.lock:
// {reason}" (or "Cannot create ...") when the lock cannot be made for another reason, such as a full
// disk or a read-only folder; a file that was created but could not be written is removed first.
bool acquire_single_instance_lock();
// Removes the lock file; never fails.
void release_single_instance_lock();
// Whether a process with this id runs.
bool _pid_alive(long long pid);

} // namespace winapi
