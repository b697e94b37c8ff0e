/*
 * Runs the report from the command line: the arguments become options, the options are laid over
 * the program's default request, and write_session_report does the work. The status it returns
 * picks the message and the exit status. Exceptions derived from std::exception end in the same
 * one-line form as other failures.
 */
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "base/arguments.h"
#include "report/cli_options.h"
#include "report/session_report.h"
#include "report/text_format.h"

// exp_report: reads the session log and writes the Session Report page. Exit status 0 when the page
// was written, 2 with one line on standard error otherwise.
int main(int argc, char** argv) {
    constexpr int FAILURE = 2;
    try {
        const std::vector<std::string> args = base::utf8_arguments(argc, argv);
        // The first element is the program's own name, which the option parser must not see.
        report::CliParse parse = report::parse_cli(std::vector<std::string>(args.begin() + 1, args.end()));
        // Tested before help, so a parse error wins even when help was also asked for.
        if (!parse.error.empty()) {
            std::cerr << "exp_report: " << parse.error << "\n";
            return FAILURE;
        }
        const report::CliOptions& options = parse.options;
        if (options.help) {
            std::cout << report::CLI_USAGE;
            return 0;
        }
        report::ReportRequest request = report::program_report_request();
        // Each path keeps its default unless the command line named another.
        request.csv_file = options.csv_file.value_or(request.csv_file);
        request.out_file = options.out_file.value_or(request.out_file);
        request.exp_table_file = options.exp_table_file.value_or(request.exp_table_file);
        // A table named on the command line must load; the shipped one may be missing.
        request.exp_table_required = options.exp_table_file.has_value();
        request.options.since = options.since;

        report::ReportResult result = report::write_session_report(request);
        switch (result.status) {
        case report::ReportStatus::Written:
            std::cout << result.summary << "Report written to " << report::path_text(request.out_file)
                      << "\n";
            return 0;
        case report::ReportStatus::NoLogFile:
            std::cerr << "exp_report: No log file yet \xE2\x80\x94 complete a map session first. ("
                      << report::path_text(request.csv_file) << ")\n";
            return FAILURE;
        // Leaves the switch for the shared error message below, which prints the result's own
        // text.
        case report::ReportStatus::Failed:
            break;
        }
        std::cerr << "exp_report: " << result.error << "\n";
        return FAILURE;
    } catch (const std::exception& e) {
        std::cerr << "exp_report: " << e.what() << "\n";
        return FAILURE;
    }
}
