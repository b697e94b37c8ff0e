#include "run_tool.h"

#include <cstdlib>

#include "base/executable_dir.h"
#include "base/wide_text.h"
#include "config/paths.h"

int run_tool(const std::string& program, const std::string& args, const std::filesystem::path& out,
             const std::filesystem::path& err) {
    // cmd /c drops the first and the last quote of a line that starts with one, so the whole line
    // gets one more pair. The wide call keeps any path whole; the status is the exit code itself.
    const std::string command = "\"\"" + config::path_to_utf8(base::executable_dir() / program) + "\" " +
                                args + " >\"" + config::path_to_utf8(out) + "\" 2>\"" +
                                config::path_to_utf8(err) + "\"\"";
    return _wsystem(base::wide_from_utf8(command).c_str());
}
