#include "winapi/single_instance_lock.h"

namespace winapi {

bool _pid_alive(long long) {
    return false;
}

} // namespace winapi
