/*
 * Holds the JSON reader and writer to the behaviour of Python's json module: the layout and
 * escapes of the output, the spelling of floats, and the wording and position of errors. Most
 * cases are pairs of input and expected text run in a loop, so a failure names its input and the
 * others still run. Integers too large for 64 bits have a test of their own kind, since they are
 * kept as digits and not as a JSON number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "config/json_text.h"

namespace {

using config::dump_json_text;
using config::parse_json_text;

// Each input read and written again gives what Python's json.dumps(json.loads(input), indent=2,
// ensure_ascii=True) gives.
TEST(JsonText, ReadAndWriteLikePython) {
    const std::pair<std::string, std::string> cases[] = {
        {"{}", "{}"},
        {" [ ] ", "[]"},
        {R"({"a":{},"b":[],"c":[{}]})", "{\n  \"a\": {},\n  \"b\": [],\n  \"c\": [\n    {}\n  ]\n}"},
        {R"({"a":1,"b":2,"a":3})", "{\n  \"a\": 3,\n  \"b\": 2\n}"},
        {R"([1, 1.0, -0, -0.0, 1E2, 2.50, 1e16, 1e15, 0.0001, 0.00001, 5e-324, 1e400, -1e400, 1e-400])",
         "[\n  1,\n  1.0,\n  0,\n  -0.0,\n  100.0,\n  2.5,\n  1e+16,\n  1000000000000000.0,\n  0.0001,\n"
         "  1e-05,\n  5e-324,\n  Infinity,\n  -Infinity,\n  0.0\n]"},
        {"[NaN, Infinity, -Infinity, null, true, false]",
         "[\n  NaN,\n  Infinity,\n  -Infinity,\n  null,\n  true,\n  false\n]"},
        {"[18446744073709551615, -9223372036854775808, 0.1, 123456789.125]",
         "[\n  18446744073709551615,\n  -9223372036854775808,\n  0.1,\n  123456789.125\n]"},
        // Integers beyond 64 bits keep every digit.
        {R"({"a": 18446744073709551616, "b": [-9223372036854775809, 123456789012345678901234567890]})",
         "{\n  \"a\": 18446744073709551616,\n  \"b\": [\n    -9223372036854775809,\n"
         "    123456789012345678901234567890\n  ]\n}"},
        {R"(["\"\\\/\b\f\n\r\t\u0000\u001f\u007f"])", R"([
  "\"\\/\b\f\n\r\t\u0000\u001f\u007f"
])"},
        {"[\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \\uD83D\\uDE00\"]",
         "[\n  \"caf\\u00e9 \\u20ac \\ud83d\\ude00 \\ud83d\\ude00\"\n]"},
        // A lone surrogate survives as it came.
        {R"(["\ud800x\udfff"])", "[\n  \"\\ud800x\\udfff\"\n]"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(dump_json_text(parse_json_text(input)), expected) << input;
    }
}

TEST(JsonText, NumbersKeepTheirKind) {
    // The last number is 2^63, one more than a signed 64-bit integer holds, so it is stored as
    // unsigned. The form decides the kind, not the value: 1e2 is a float although it equals 100.
    auto v = parse_json_text("[1, 1.0, 1e2, 9223372036854775808]");
    EXPECT_TRUE(v[0].is_number_integer());
    EXPECT_TRUE(v[1].is_number_float());
    EXPECT_TRUE(v[2].is_number_float());
    EXPECT_TRUE(v[3].is_number_unsigned());
    // Beyond 64 bits: not a number any reader takes, but said to be one.
    auto big = parse_json_text("18446744073709551616");
    // 2^64 is the first value that no longer fits. Code that only asks is_number() would miss it,
    // hence the separate check.
    EXPECT_TRUE(config::is_big_integer(big));
    EXPECT_FALSE(big.is_number());
    EXPECT_EQ(config::json_type_name(big), "number");
    EXPECT_FALSE(config::is_big_integer(v[3]));
    // NaN is not equal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(parse_json_text("NaN").get<double>()));
}

TEST(JsonText, InvalidTextIsRefusedWithAPosition) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "Expecting value: line 1 column 1 (char 0)"},
        {"{", "Expecting property name enclosed in double quotes: line 1 column 2 (char 1)"},
        {"{\"a\" 1}", "Expecting ':' delimiter: line 1 column 6 (char 5)"},
        {"{\"a\":1,}", "Expecting property name enclosed in double quotes: line 1 column 8 (char 7)"},
        {"[1,]", "Expecting value: line 1 column 4 (char 3)"},
        {"[1 2]", "Expecting ',' delimiter: line 1 column 4 (char 3)"},
        {"{}\n x", "Extra data: line 2 column 2 (char 4)"},
        {"[01]", "Expecting ',' delimiter: line 1 column 3 (char 2)"},
        {"[\"a\x01\"]", "Invalid control character at: line 1 column 4 (char 3)"},
        {"[\"abc", "Unterminated string starting at: line 1 column 2 (char 1)"},
        {"[\"\\x\"]", "Invalid \\escape: '\\x': line 1 column 3 (char 2)"},
        {"[\"\\u12G4\"]", "Invalid \\uXXXX escape: line 1 column 3 (char 2)"},
        {"[nan]", "Expecting value: line 1 column 2 (char 1)"},
        {"[-Inf]", "Expecting value: line 1 column 2 (char 1)"},
        {"[1.]", "Expecting ',' delimiter: line 1 column 3 (char 2)"},
        {"[+1]", "Expecting value: line 1 column 2 (char 1)"},
        {std::string(600, '['), "Nesting too deep: line 1 column 502 (char 501)"},
    };
    for (const auto& [input, message] : cases) {
        try {
            parse_json_text(input);
            // Reached only when nothing was thrown. It records a failure without ending the test,
            // so the remaining inputs are still tried.
            ADD_FAILURE() << "accepted: " << input;
        } catch (const config::JsonTextError& e) {
            EXPECT_EQ(e.what(), message) << input;
        }
    }
}

TEST(JsonText, FloatsAsPythonReprWritesThem) {
    // The cases sit on both sides of the switch to exponent form: 1e15 and 0.0001 are written out,
    // 1e16 and 1e-5 are not. Exponents have at least two digits, as in "1e-05", and a whole number
    // keeps its ".0". The largest double and the smallest above zero, 5e-324, mark the ends of the
    // range.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {1e-5, "1e-05"},
        {1.5e-5, "1.5e-05"},
        {0.0001, "0.0001"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {123456.789, "123456.789"},
        {1e100, "1e+100"},
        {-2.5e-7, "-2.5e-07"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(config::python_float_repr(value), text);
    }
}

} // namespace
