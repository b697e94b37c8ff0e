#include "base/arguments.h"

namespace base {

// The bytes as the system gives them; file names on Linux are UTF-8 by convention.
std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace base
