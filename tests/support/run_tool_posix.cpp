/*
 * Runs a program through the shell, with its path and both output files in double quotes, and
 * waits for it to end.
 */
#include "run_tool.h"

#include <sys/wait.h>

#include <cstdlib>

#include "base/executable_dir.h"

int run_tool(const std::string& program, const std::string& args, const std::filesystem::path& out,
             const std::filesystem::path& err) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string.
    std::string command = "\"";
    command += (base::executable_dir() / program).string();
    command += "\" " + args + " >\"";
    command += out.string();
    command += "\" 2>\"";
    command += err.string();
    command += "\"";
    const int status = std::system(command.c_str());
    // std::system gives a wait status, which has to be decoded to get the exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
