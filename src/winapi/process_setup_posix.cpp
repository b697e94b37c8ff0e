#include "winapi/process_setup.h"

namespace winapi {

void init_process() {}

} // namespace winapi
