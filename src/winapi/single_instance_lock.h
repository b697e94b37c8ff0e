#pragma once

namespace winapi {

// Takes "exp_tracker.lock" in the writable directory: true when this process now holds it.
bool acquire_single_instance_lock();
// Removes the lock file; never fails.
void release_single_instance_lock();
// Whether a process with this id runs.
bool _pid_alive(long long pid);

} // namespace winapi
