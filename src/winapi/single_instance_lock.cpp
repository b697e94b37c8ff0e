#include "winapi/single_instance_lock.h"

namespace winapi {

bool acquire_single_instance_lock() {
    return true;
}
void release_single_instance_lock() {}

} // namespace winapi
