#pragma once

#include <string>
#include <vector>

// The command line as UTF-8, for the tools that take file names. On Windows `argv` is in the
// ANSI code page, which loses every character outside it; the system's own UTF-16 command line is
// read instead.
namespace base {

// All arguments, the program's name first.
std::vector<std::string> utf8_arguments(int argc, char** argv);

} // namespace base
