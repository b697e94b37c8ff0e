/*
 * Turns the argument list into options in one pass from left to right and stops at the first bad
 * argument. Options read before the fault stay set in the result, so a caller must look at the
 * error first.
 */
#include "report/cli_options.h"

#include "config/paths.h"

namespace report {

CliParse parse_cli(const std::vector<std::string>& args) {
    CliParse parse;
    CliOptions& options = parse.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Help does not end the parse, so a bad argument after it is still reported.
            options.help = true;
            continue;
        }
        if (arg != "--csv" && arg != "--out" && arg != "--exp-table" && arg != "--since") {
            parse.error = "unknown argument '" + arg + "'";
            return parse;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            parse.error = arg + " needs a value";
            return parse;
        }
        // Steps past the value, so that the next round does not take it for an option.
        const std::string& value = args[++i];
        if (arg == "--since") {
            options.since = parse_date(value);
            if (!options.since) {
                parse.error = "--since wants a date as YYYY-MM-DD, not '" + value + "'";
                return parse;
            }
        } else {
            const std::filesystem::path path = config::path_from_utf8(value);
            (arg == "--csv"   ? options.csv_file
             : arg == "--out" ? options.out_file
                              : options.exp_table_file) = path;
        }
    }
    return parse;
}

} // namespace report
