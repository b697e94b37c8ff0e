/*
 * Checks how CSV text is split into records, each with its line number, its fields and an error
 * text. A table of cases drives one parameterized test that compares all three parts, and a
 * separate test feeds in raw bytes. The cases fix the rule that a bad line costs only itself: it
 * yields a record with an error and no fields, and reading goes on at the next line.
 */
#include <gtest/gtest.h>

#include "report/csv_records.h"

namespace {

using report::CsvRecord;
using report::split_csv_records;
using Fields = std::vector<std::string>;

const std::string NOT_CLOSED = "a quoted field is not closed on its line";

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<CsvRecord> expected;
};

// GoogleTest finds this by overload and prints the case's name in place of its raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitCsv : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCsv, GivesRecordsWithTheirLines) {
    const SplitCase& c = GetParam();
    auto records = split_csv_records(c.text);
    // Stops on a size mismatch, because the loop indexes both lists together.
    ASSERT_EQ(records.size(), c.expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].line, c.expected[i].line);
        EXPECT_EQ(records[i].fields, c.expected[i].fields);
        EXPECT_EQ(records[i].error, c.expected[i].error);
    }
}

// The lambda at the end names each test after its case, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCsv,
    testing::Values(
        SplitCase{"empty", "", {}},
        SplitCase{"crlf", "a,b\r\nc,d\r\n", {{1, Fields{"a", "b"}, ""}, {2, Fields{"c", "d"}, ""}}},
        SplitCase{
            "lf_and_lone_cr", "a\nb\rc", {{1, Fields{"a"}, ""}, {2, Fields{"b"}, ""}, {3, Fields{"c"}, ""}}},
        SplitCase{"empty_fields", ",,\r\n", {{1, Fields{"", "", ""}, ""}}},
        SplitCase{"blank_line",
                  "a\r\n\r\nb\r\n",
                  {{1, Fields{"a"}, ""}, {2, Fields{""}, ""}, {3, Fields{"b"}, ""}}},
        SplitCase{"quoted_comma_and_quotes",
                  "\"Ant Tunnel, Deep \"\"B2\"\"\",x\r\n",
                  {{1, Fields{"Ant Tunnel, Deep \"B2\"", "x"}, ""}}},
        // The tracker never writes a line break inside a field: a line ends the record, quotes or not.
        SplitCase{"line_break_inside_quotes_ends_the_record",
                  "\"two\r\nlines\",x\r\nnext\r\n",
                  {{1, Fields{}, NOT_CLOSED}, {2, Fields{"lines\"", "x"}, ""}, {3, Fields{"next"}, ""}}},
        SplitCase{"empty_quoted", "\"\",a", {{1, Fields{"", "a"}, ""}}},
        SplitCase{"quote_inside_plain_field_is_kept", "ab\"c,d", {{1, Fields{"ab\"c", "d"}, ""}}},
        // A cut-off quote must not pair with the opening quote of a later row and swallow the rows
        // in between.
        SplitCase{"unclosed_quote_costs_its_line_only",
                  "a,\"broken\r\nb,c\r\n\"d, e\",f\r\n",
                  {{1, Fields{}, NOT_CLOSED}, {2, Fields{"b", "c"}, ""}, {3, Fields{"d, e", "f"}, ""}}},
        SplitCase{"text_after_closing_quote",
                  "\"a\"b,c\r\nd\r\n",
                  {{1, Fields{}, "text follows a closing quote"}, {2, Fields{"d"}, ""}}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// 7919 is odd, so the 4096 steps produce every byte value 16 times, zero bytes and line breaks
// included. The last quote ends the text right after a quote character.
TEST(SplitCsv, SurvivesArbitraryBytes) {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) {
        bytes += static_cast<char>((i * 7919) % 256);
    }
    bytes += "\"";
    auto records = split_csv_records(bytes);
    EXPECT_FALSE(records.empty());
}

} // namespace
