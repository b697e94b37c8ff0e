#include "winapi/single_instance_lock.h"

#include <limits>

#include <signal.h>
#include <sys/types.h>

namespace winapi {

bool _pid_alive(long long pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
        return false;
    }
    // Signal 0 only probes. A refusal, also for lack of permission, counts as not running.
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// A start time that can be set against a file's time is not at hand here; a reused id is taken for
// its running process, and the user removes the file as the refusal message says.
bool _pid_started_after(long long, const std::filesystem::path&) {
    return false;
}

} // namespace winapi
