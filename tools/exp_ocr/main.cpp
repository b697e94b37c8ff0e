// exp_ocr: reads a saved screenshot of the HUD the way the tracker reads the screen, to show why
// a read goes wrong. Errors print one line on standard error and exit with status 2.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "base/arguments.h"
#include "command.h"
#include "config/paths.h"
#include "ocr/debug_images.h"

namespace {

void print_usage(std::ostream& out, const std::vector<exp_ocr::Command>& commands) {
    out << "usage:\n";
    for (const exp_ocr::Command& command : commands) {
        out << "  exp_ocr " << command.name << ' ' << command.usage << '\n';
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<exp_ocr::Command> commands = exp_ocr::all_commands();
    if (argc < 2) {
        std::cerr << "exp_ocr: no command given (try exp_ocr --help)\n";
        return 2;
    }
    const std::vector<std::string> all = base::utf8_arguments(argc, argv);
    const std::string name = all[1];
    if (name == "--help" || name == "-h" || name == "help") {
        print_usage(std::cout, commands);
        return 0;
    }
    const std::vector<std::string> rest(all.begin() + 2, all.end());
    for (const exp_ocr::Command& command : commands) {
        if (command.name != name) {
            continue;
        }
        try {
            const exp_ocr::Args args(rest, command.options);
            // Debug images only where the user asks for them.
            if (const auto dir = args.option("--debug-dir")) {
                ocr::set_debug_dir(config::path_from_utf8(*dir));
            } else {
                ocr::disable_debug_images();
            }
            return command.run(args);
        } catch (const exp_ocr::UsageError& e) {
            std::cerr << "exp_ocr " << name << ": " << e.what() << " (usage: exp_ocr " << name << ' '
                      << command.usage << ")\n";
        } catch (const std::exception& e) {
            std::cerr << "exp_ocr " << name << ": " << e.what() << '\n';
        }
        return 2;
    }
    std::cerr << "exp_ocr: unknown command '" << name << "' (try exp_ocr --help)\n";
    return 2;
}
