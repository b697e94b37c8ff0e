#include "command.h"
#include "map_commands.h"

namespace exp_ocr {

std::vector<Command> all_commands() {
    std::vector<Command> commands = reading_commands();
    // Further groups register here, one line each, e.g.:
    //     append(commands, map_commands());
    append(commands, map_commands());
    return commands;
}

} // namespace exp_ocr
