/*
 * Tests the report from log file to finished page, and the command line around it. Most tests fill
 * a temporary folder, run `write_session_report` on it, then check the returned status, counts and
 * summary along with the page on disk. Others call the parser and the renderers directly, or start
 * the built tool and read its exit status and output. Bad rows and a missing optional table must
 * still give a page, while a real failure must leave existing files as they were.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "config/paths.h"
#include "report/cli_options.h"
#include "report/html_page.h"
#include "report/session_log.h"
#include "report/session_report.h"
#include "report/text_summary.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using report::ReportStatus;

const std::string HEADER = "date,start_time,end_time,duration_min,map,level,exp_gained,exp_per_hour\r\n";
// Holds only two levels. 57 is the level used by the rows of `hostile_log`.
const std::string TABLE_JSON = R"({"_note": "test", "57": 140000000, "199": 900000000})";

std::string hostile_log() {
    return HEADER +
           "2024-03-05,12:00:00,12:12:30,12.5,\"<script>alert('x')</script>, "
           "\"\"&\"\"\",57,1234567,5925921\r\n" +
           "2024-03-05,13:00:00,13:30:00,30.0,<img src=http://example.com/a.png>,57,1000000,2000000\r\n" +
           "garbage line with <b>markup</b>\r\n";
}

// Only names the paths and creates nothing, so a test makes a file missing simply by not writing
// it. The table stays optional unless the test sets `exp_table_required`.
report::ReportRequest request_in(const TempDir& dir) {
    report::ReportRequest request;
    request.csv_file = dir / "exp_sessions.csv";
    request.out_file = dir / "exp_report.html";
    request.exp_table_file = dir / "exp_table.json";
    return request;
}

TEST(ReportPage, EscapesMapNamesAndReferencesNothingOutside) {
    TempDir dir;
    dir.write("exp_sessions.csv", hostile_log());
    dir.write("exp_table.json", TABLE_JSON);
    auto result = report::write_session_report(request_in(dir));
    ASSERT_EQ(result.status, ReportStatus::Written) << result.error;
    EXPECT_EQ(result.sessions, 2u);
    EXPECT_EQ(result.skipped_rows, 1u);
    std::string page = TempDir::read(dir / "exp_report.html");
    // All five special characters appear in this one name: angle brackets, ampersand, double and
    // single quotes.
    EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;, &quot;&amp;&quot;"),
              std::string::npos);
    EXPECT_NE(page.find("&lt;img src=http://example.com/a.png&gt;"), std::string::npos);
    EXPECT_NE(page.find("Line 4: expected 8 fields, found 1"), std::string::npos);
    // The image's address may still appear as plain text. What must be absent is any tag, link or
    // style rule that would make a browser load something.
    for (const char* banned :
         {"<script", "<img", "<b>markup", "href", "<link", "<iframe", "@import", "url("}) {
        EXPECT_EQ(page.find(banned), std::string::npos) << banned;
    }
    EXPECT_NE(result.summary.find("Skipped rows: 1"), std::string::npos);
    EXPECT_NE(result.summary.find("Current level: 57"), std::string::npos);
}

// The second row has an unreadable start time but a valid duration, so it still counts as a
// session.
TEST(ReportPage, ShowsTimesToTheSecondAndListsRowsReadInPart) {
    TempDir dir;
    dir.write("exp_sessions.csv",
              HEADER + "2024-03-05,12:00:00,12:12:30,12.5,Mossy Hollow,57,1234567,5925921\r\n" +
                  "2024-03-05,noon,12:42:30,12.5,Lantern Row,57,1000000,4800000\r\n");
    dir.write("exp_table.json", TABLE_JSON);
    auto result = report::write_session_report(request_in(dir));
    ASSERT_EQ(result.status, ReportStatus::Written) << result.error;
    EXPECT_EQ(result.sessions, 2u);
    std::string page = TempDir::read(dir / "exp_report.html");
    // Both rows count: 12.5 + 12.5 minutes is 00:25:00, and 1,234,567 + 1,000,000 is 2,234,567
    // EXP.
    EXPECT_NE(page.find("2 sessions on 2 maps over 00:25:00, 2,234,567 EXP"), std::string::npos);
    // 1,234,567 EXP in 750 seconds is 5,925,921.6 an hour, shown without the fraction.
    EXPECT_NE(page.find("<td>Mossy Hollow</td><td class=\"num\">5,925,921</td>"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"num\">00:12:30</td>"), std::string::npos);
    EXPECT_NE(page.find("id=\"read-in-part\""), std::string::npos);
    EXPECT_NE(page.find("Line 3: start_time is not HH:MM:SS: &quot;noon&quot;; its length comes from "
                        "duration_min, and it is not on the timeline"),
              std::string::npos);
    // A row read in part is listed apart from the skipped ones, so with no row dropped that
    // section is left out.
    EXPECT_EQ(page.find("id=\"skipped\""), std::string::npos);
    EXPECT_NE(result.summary.find("Rows read in part: 1\n  line 3: start_time is not HH:MM:SS"),
              std::string::npos);
}

TEST(ReportPage, SurvivesMutatedLogs) {
    // Byte flips, cut lines and stray quotes anywhere: every result is a page, never a crash.
    const std::string original =
        hostile_log() + "2024-03-06,09:00:00,09:30:00,30.0,Mossy Hollow,61,4000000,8000000\r\n";
    const report::ExpTable table{{57, 140'000'000}, {199, 900'000'000}};
    // The fixed seed makes each run produce the same 500 logs, so a failure can be repeated.
    std::mt19937 random(7);
    const char damaging_bytes[] = {'"', ',', '\r', '\n', '\0', '-', '9', '\xFF'};
    for (int round = 0; round < 500; ++round) {
        std::string text = original;
        for (int flips = 1 + static_cast<int>(random() % 6); flips > 0; --flips) {
            std::size_t at = random() % text.size();
            // About half of the changes pick a byte that matters to the CSV or number parsing, the
            // rest any byte at all.
            text[at] =
                random() % 2 ? damaging_bytes[random() % sizeof damaging_bytes] : static_cast<char>(random());
        }
        // The new length runs from 0 to the full size, so both an empty log and an uncut one can
        // occur.
        text.resize(random() % (text.size() + 1));
        auto log = report::parse_session_log(text);
        auto built = report::build_report(log, table, {});
        EXPECT_FALSE(report::render_html(built, "exp_sessions.csv").empty());
        // The result is not checked. The call only has to return without crashing.
        report::render_summary(built);
    }
}

// An empty file and one with just the header must give the same page and summary. The second round
// also replaces the page of the first, since both use one folder.
TEST(ReportPage, EmptyLogGivesAPageSayingSo) {
    TempDir dir;
    for (const std::string& text : {std::string(), HEADER}) {
        dir.write("exp_sessions.csv", text);
        dir.write("exp_table.json", TABLE_JSON);
        auto result = report::write_session_report(request_in(dir));
        ASSERT_EQ(result.status, ReportStatus::Written) << result.error;
        EXPECT_NE(TempDir::read(dir / "exp_report.html").find("No sessions in the log yet."),
                  std::string::npos);
        EXPECT_EQ(result.summary, "No sessions in the log yet.\n");
    }
}

// A log that does not exist yet has its own status, distinct from `Failed`, and leaves no page
// behind.
TEST(ReportPage, MissingLogIsToldApartAndWritesNothing) {
    TempDir dir;
    auto result = report::write_session_report(request_in(dir));
    EXPECT_EQ(result.status, ReportStatus::NoLogFile);
    EXPECT_FALSE(std::filesystem::exists(dir / "exp_report.html"));
}

// The same missing table gives a page with a note when it is optional, and a failure when the
// request marks it as required.
TEST(ReportPage, MissingTableOnlyCostsTheShares) {
    TempDir dir;
    dir.write("exp_sessions.csv", hostile_log());
    auto result = report::write_session_report(request_in(dir));
    ASSERT_EQ(result.status, ReportStatus::Written) << result.error;
    EXPECT_NE(result.summary.find("Note: Could not load EXP table from "), std::string::npos);
    EXPECT_NE(TempDir::read(dir / "exp_report.html").find("class=\"note\""), std::string::npos);

    auto strict = request_in(dir);
    strict.exp_table_required = true;
    auto failed = report::write_session_report(strict);
    EXPECT_EQ(failed.status, ReportStatus::Failed);
    // `rfind` with position 0 matches at the start only, so this tests for a prefix.
    EXPECT_EQ(failed.error.rfind("Could not load EXP table from ", 0), 0u);
}

TEST(ReportPage, AFailedWriteLeavesTheOldPageAndNoTempFile) {
    TempDir dir;
    dir.write("exp_table.json", TABLE_JSON);
    dir.write("exp_report.html", "old page");
    // The log is unreadable (a folder): nothing may replace the old page.
    std::filesystem::create_directory(dir / "exp_sessions.csv");
    auto unreadable = report::write_session_report(request_in(dir));
    EXPECT_EQ(unreadable.status, ReportStatus::Failed);
    EXPECT_FALSE(unreadable.error.empty());
    EXPECT_EQ(TempDir::read(dir / "exp_report.html"), "old page");

    // The page's place is taken by a folder with content: the rename fails and the temp file goes.
    std::filesystem::remove(dir / "exp_sessions.csv");
    dir.write("exp_sessions.csv", hostile_log());
    auto request = request_in(dir);
    request.out_file = dir / "taken";
    // The inner folder keeps "taken" from being empty, so a rename cannot replace it.
    std::filesystem::create_directories(dir / "taken" / "inside");
    auto blocked = report::write_session_report(request);
    EXPECT_EQ(blocked.status, ReportStatus::Failed);
    EXPECT_EQ(blocked.error.rfind("Could not write ", 0), 0u) << blocked.error;
    // The page is first written under the target name plus ".tmp", and that file must be removed
    // when the rename fails.
    EXPECT_FALSE(std::filesystem::exists(dir / "taken.tmp"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken" / "inside"));
}

// Naming the log or the table as output must be refused before anything is written, so both files
// are compared with their first contents at the end.
TEST(ReportPage, NeverWritesThePageOverTheFilesItReads) {
    TempDir dir;
    dir.write("exp_sessions.csv", hostile_log());
    dir.write("exp_table.json", TABLE_JSON);
    for (const char* name : {"exp_sessions.csv", "exp_table.json"}) {
        auto request = request_in(dir);
        // The extra "." makes the path differ as text while it leads to the same file, so
        // comparing the strings alone would not be enough.
        request.out_file = dir.path() / "." / name;
        auto result = report::write_session_report(request);
        EXPECT_EQ(result.status, ReportStatus::Failed);
        EXPECT_NE(result.error.find("it is the file the report reads"), std::string::npos);
    }
    EXPECT_EQ(TempDir::read(dir / "exp_sessions.csv"), hostile_log());
    EXPECT_EQ(TempDir::read(dir / "exp_table.json"), TABLE_JSON);
}

TEST(ReportPage, ProgramRequestUsesTheProgramsOwnFiles) {
    // Two separate folders show which root each file comes from: log and page from the writable
    // one, the table from the resource one.
    TempDir writable;
    TempDir resource;
    config::set_directories(writable.path(), resource.path());
    auto request = report::program_report_request();
    EXPECT_EQ(request.csv_file, writable / "exp_sessions.csv");
    EXPECT_EQ(request.out_file, writable / "exp_report.html");
    EXPECT_EQ(request.exp_table_file, resource / "exp_table.json");
    EXPECT_FALSE(request.exp_table_required);
}

// Every option may be left out, so an empty command line is valid. An option given an empty value
// is treated like one with no value.
TEST(CommandLine, ParsesOptionsAndRefusesBadOnes) {
    auto good = report::parse_cli(
        {"--csv", "a.csv", "--out", "b.html", "--exp-table", "t.json", "--since", "2024-03-05"});
    ASSERT_EQ(good.error, "");
    EXPECT_EQ(good.options.csv_file, std::filesystem::path("a.csv"));
    EXPECT_EQ(good.options.out_file, std::filesystem::path("b.html"));
    EXPECT_EQ(good.options.exp_table_file, std::filesystem::path("t.json"));
    EXPECT_EQ(good.options.since, (report::Date{2024, 3, 5}));
    EXPECT_TRUE(report::parse_cli({}).error.empty());

    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--csv"}, "--csv needs a value"},
        {{"--out", ""}, "--out needs a value"},
        {{"--since", "5.3.2024"}, "--since wants a date as YYYY-MM-DD, not '5.3.2024'"},
        {{"extra"}, "unknown argument 'extra'"},
    };
    for (const auto& [args, error] : bad) {
        EXPECT_EQ(report::parse_cli(args).error, error);
    }
}

// The real program: exit status and what reaches the console.
int run_tool(const std::string& args, const TempDir& dir) {
    // The leading `::` is needed to reach the shared helper, because this function hides it by
    // having the same name.
    return ::run_tool(EXP_REPORT_FILE, args, dir / "out.txt", dir / "err.txt");
}

// Covers the success path first, then four failures: an unknown option, a bad date, a missing log
// and a missing table.
TEST(CommandLine, ToolWritesThePageOrFailsWithOneLineAndStatusTwo) {
    TempDir dir;
    dir.write("s.csv", hostile_log());
    dir.write("t.json", TABLE_JSON);
    std::string files =
        "--csv \"" + (dir / "s.csv").string() + "\" --exp-table \"" + (dir / "t.json").string() + "\"";
    EXPECT_EQ(run_tool(files + " --out \"" + (dir / "r.html").string() + "\"", dir), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "r.html"));
    EXPECT_NE(TempDir::read(dir / "out.txt").find("Report written to "), std::string::npos);

    // The last case gives `--exp-table` twice and expects the later, missing file to count. A
    // table named on the command line is required, so its absence fails the run.
    for (const std::string& args : {std::string("--bogus"), std::string("--since yesterday"),
                                    "--csv \"" + (dir / "none.csv").string() + "\"",
                                    files + " --exp-table \"" + (dir / "none.json").string() + "\""}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(run_tool(args, dir), 2);
        std::string err = TempDir::read(dir / "err.txt");
        // Scripts can rely on this form: the error starts with the tool's name and is exactly one
        // line, ending in a line break.
        EXPECT_EQ(err.rfind("exp_report: ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

} // namespace
