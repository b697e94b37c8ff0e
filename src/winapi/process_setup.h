#pragma once

namespace winapi {

// On Windows: DPI awareness and below-normal priority. Elsewhere nothing. Never fails.
void init_process();

} // namespace winapi
