#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The subcommands of exp_ocr. Each group of commands lives in its own file and returns its table;
// command_table.cpp joins the groups.
namespace exp_ocr {

// Bad arguments: main prints the message on standard error and exits with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments after the command name: positional ones in order, and "--name value" options
// (also "--name=value"), each accepted only when the command lists it.
class Args {
public:
    Args(const std::vector<std::string>& argv, const std::vector<std::string_view>& allowed_options);

    const std::vector<std::string>& positional() const { return positional_; }
    // Throws UsageError unless exactly `count` positional arguments were given.
    void expect_positional(std::size_t count) const;
    std::optional<std::string> option(std::string_view name) const;
    // The option as an integer in [min, max]; throws UsageError for anything else.
    std::optional<long long> integer_option(std::string_view name, long long min, long long max) const;

private:
    std::vector<std::string> positional_;
    std::map<std::string, std::string, std::less<>> options_;
};

struct Command {
    std::string_view name;
    std::string_view usage;                // the arguments, as shown in the help text
    std::vector<std::string_view> options; // the "--name" options it accepts
    int (*run)(const Args& args);          // exit status; throws UsageError or std::exception on failure
};

// Commands that prepare, segment and read EXP and level captures.
std::vector<Command> reading_commands();
// Every command, in the order the help text lists them.
std::vector<Command> all_commands();

inline void append(std::vector<Command>& commands, const std::vector<Command>& more) {
    commands.insert(commands.end(), more.begin(), more.end());
}

} // namespace exp_ocr
