#include "base/utf8.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// Expected values are Python's (bytes.decode with "strict" and "replace"), except that a
// surrogate in its three-byte form decodes to itself in the lenient reader.
TEST(Utf8, DecodesLikePythonsReplaceHandler) {
    struct Case {
        std::string bytes;
        std::u32string code_points;
    };
    const Case cases[] = {
        {"plain", U"plain"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", U"\u00e9\u20ac\U0001F600"},
        {"\xe2\x82"
         "A",
         U"\uFFFDA"},                // one run for the cut sequence
        {"\xf0\x9f\x98", U"\uFFFD"}, // cut at the end
        {"\xff\xfe"
         "A",
         U"\uFFFD\uFFFDA"},                                // each bad start byte alone
        {"\xe0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},           // overlong
        {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\xed\xa0\x80", std::u32string(1, char32_t{0xD800})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(base::decode_utf8(c.bytes), c.code_points);
    }
    const std::u32string round = U"a\u00e9\u20ac\U0001F600" + std::u32string(1, char32_t{0xDC00});
    EXPECT_EQ(base::decode_utf8(base::encode_utf8(round)), round);
}

TEST(Utf8, StrictCheckNamesTheByteAndReasonLikePython) {
    struct Case {
        std::string bytes;
        const char* message; // empty: well-formed
    };
    const Case cases[] = {
        {"\xc3\xa9 ok \xf0\x9f\x98\x80", ""},
        {"ab\xed\xa0\x80", "cannot decode byte 0xed at position 2 as UTF-8: invalid continuation byte"},
        {"ab\xed\xa0", "cannot decode byte 0xed at position 2 as UTF-8: invalid continuation byte"},
        {"a\xe2\x82", "cannot decode byte 0xe2 at position 1 as UTF-8: unexpected end of data"},
        {"\xc3(", "cannot decode byte 0xc3 at position 0 as UTF-8: invalid continuation byte"},
        {"ok\xff", "cannot decode byte 0xff at position 2 as UTF-8: invalid start byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        if (*c.message == '\0') {
            EXPECT_NO_THROW(base::check_utf8(c.bytes));
            continue;
        }
        try {
            base::check_utf8(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}
