/*
 * The variant without screen access: every call throws std::runtime_error.
 */
#include "ocr/capture.h"

#include <stdexcept>

namespace ocr {

RgbImage capture_region(const config::Region&) {
    throw std::runtime_error("screen capture is not available on this system");
}

} // namespace ocr
