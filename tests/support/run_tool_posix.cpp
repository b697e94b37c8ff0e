#include "run_tool.h"

#include <sys/wait.h>

#include <cstdlib>

#include "base/executable_dir.h"

int run_tool(const std::string& program, const std::string& args, const std::filesystem::path& out,
             const std::filesystem::path& err) {
    const std::string command = "\"" + (base::executable_dir() / program).string() + "\" " + args + " >\"" +
                                out.string() + "\" 2>\"" + err.string() + "\"";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
