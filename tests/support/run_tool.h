#pragma once

#include <filesystem>
#include <string>

// Runs one of the project's command-line programs the way a player's shell would, with standard
// output and standard error sent to files. Gives the program's exit status.
// `program` is a file name beside the test program (for example "exp_ocr.exe" on Windows).
int run_tool(const std::string& program, const std::string& args, const std::filesystem::path& out,
             const std::filesystem::path& err);
