/*
 * Splits the process's UTF-16 command line and converts each argument to UTF-8, or returns argv
 * unchanged when splitting fails.
 */
#include "base/arguments.h"

#include <windows.h>

#include <shellapi.h>

#include "base/wide_text.h"

namespace base {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        args.push_back(utf8_from_wide(wide[i]));
    }
    // The array and its strings are one allocation.
    LocalFree(wide);
    return args;
}

} // namespace base
