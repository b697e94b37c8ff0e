/*
 * Turns JSON text into an ordered_json tree by recursive descent, in one forward pass.
 * parse_json_text makes a Parser for the call; parse_value looks at the next character and hands
 * over to the object, array, string or number method, and the two containers call it again one
 * level deeper. These methods share the byte position pos_: a parse method starts on the first
 * character of its piece and leaves pos_ just behind the last. A fault at any depth leaves through
 * fail as a JsonTextError, so the caller gets a whole tree or an exception.
 */
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <unordered_map>

#include "base/utf8.h"
#include "config/json_text.h"

namespace config {
namespace {

using Json = nlohmann::ordered_json;

// Deep enough for any real file, shallow enough that the recursion cannot exhaust the stack.
constexpr int MAX_DEPTH = 500;

// Any exponent beyond this is just "huge"; the cap keeps the arithmetic from overflowing.
constexpr long long BIG_EXPONENT = 1'000'000'000;

// std::isdigit is undefined for the negative values that non-ASCII bytes have where char is
// signed; this range test takes any byte.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Gives 0 to 15 for a hex digit of either case and -1 otherwise, so that hex4 can tell a bad
// character from the digit 0.
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Holds a view of the text, not a copy, so the text must outlive the parser. pos_ is not reset, so
// one object serves one document.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Json parse_document() {
        skip_whitespace();
        Json value = parse_value(0);
        skip_whitespace();
        // Leftovers of a shorter match end up here too: "01" reads as 0 and fails at the 1,
        // "nullx" reads as null and fails at the x.
        if (pos_ != text_.size()) {
            fail("Extra data", pos_);
        }
        return value;
    }

private:
    [[noreturn]] void fail(const std::string& what, std::size_t at) const {
        // Positions count characters, not bytes, and lines from 1.
        std::size_t line = 1;
        std::size_t column = 1;
        std::size_t chars = 0;
        for (std::size_t i = 0; i < at && i < text_.size(); ++i) {
            auto byte = static_cast<unsigned char>(text_[i]);
            if ((byte & 0xC0) == 0x80) {
                continue;
            }
            ++chars;
            if (byte == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw JsonTextError(what + ": line " + std::to_string(line) + " column " + std::to_string(column) +
                            " (char " + std::to_string(chars) + ")");
    }

    bool at_end() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches no token, so callers can test the next character without a
    // bounds check of their own.
    char peek() const { return at_end() ? '\0' : text_[pos_]; }

    void skip_whitespace() {
        while (!at_end()) {
            char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                return;
            }
            ++pos_;
        }
    }

    // Moves pos_ only on a match. That lets "-5" fail the test for "-Infinity" and still reach
    // parse_number with its minus sign unread.
    bool take_word(std::string_view word) {
        if (text_.substr(pos_, word.size()) == word) {
            pos_ += word.size();
            return true;
        }
        return false;
    }

    Json parse_value(int depth) {
        // The outermost value has depth 0, so a value at depth 500 is still read and one at 501 is
        // refused before the recursion goes further.
        if (depth > MAX_DEPTH) {
            fail("Nesting too deep", pos_);
        }
        switch (peek()) {
        case '"':
            return parse_string();
        case '{':
            return parse_object(depth);
        case '[':
            return parse_array(depth);
        case 'n':
            if (take_word("null")) {
                return nullptr;
            }
            break;
        case 't':
            if (take_word("true")) {
                return true;
            }
            break;
        case 'f':
            if (take_word("false")) {
                return false;
            }
            break;
        case 'N':
            if (take_word("NaN")) {
                return std::numeric_limits<double>::quiet_NaN();
            }
            break;
        case 'I':
            if (take_word("Infinity")) {
                return std::numeric_limits<double>::infinity();
            }
            break;
        case '-':
            if (take_word("-Infinity")) {
                return -std::numeric_limits<double>::infinity();
            }
            break;
        default:
            break;
        }
        if (peek() == '-' || is_digit(peek())) {
            return parse_number();
        }
        fail("Expecting value", pos_);
    }

    Json parse_object(int depth) {
        ++pos_; // '{'
        Json object = Json::object();
        auto& members = object.get_ref<Json::object_t&>();
        // Maps each key to its position in members, which saves a linear search per key. Positions
        // stay valid while members grows; iterators into it would not.
        std::unordered_map<std::string, std::size_t> index;
        skip_whitespace();
        if (peek() == '}') {
            ++pos_;
            return object;
        }
        while (true) {
            if (peek() != '"') {
                fail("Expecting property name enclosed in double quotes", pos_);
            }
            std::string key = parse_string();
            skip_whitespace();
            if (peek() != ':') {
                fail("Expecting ':' delimiter", pos_);
            }
            ++pos_;
            skip_whitespace();
            Json value = parse_value(depth + 1);
            // A repeated key keeps its first place and takes the newer value.
            if (auto it = index.find(key); it != index.end()) {
                // For {"a":1,"b":2,"a":3} the third member finds position 0 and overwrites the 1,
                // giving a:3, b:2.
                std::next(members.begin(), static_cast<std::ptrdiff_t>(it->second))->second =
                    std::move(value);
            } else {
                // The position must be taken before the append, and the key copied into the index
                // before it is moved away. emplace_back does not look for duplicates, so the index
                // has to know every key.
                index.emplace(key, members.size());
                members.emplace_back(std::move(key), std::move(value));
            }
            skip_whitespace();
            if (peek() == '}') {
                ++pos_;
                return object;
            }
            if (peek() != ',') {
                fail("Expecting ',' delimiter", pos_);
            }
            // After a comma the loop demands another key, so a trailing comma as in {"a":1,} is
            // refused.
            ++pos_;
            skip_whitespace();
        }
    }

    Json parse_array(int depth) {
        ++pos_; // '['
        Json array = Json::array();
        skip_whitespace();
        if (peek() == ']') {
            ++pos_;
            return array;
        }
        while (true) {
            // A trailing comma as in [1,] fails inside this call, because ']' starts no value.
            array.push_back(parse_value(depth + 1));
            skip_whitespace();
            if (peek() == ']') {
                ++pos_;
                return array;
            }
            if (peek() != ',') {
                fail("Expecting ',' delimiter", pos_);
            }
            ++pos_;
            skip_whitespace();
        }
    }

    // Four hex digits at `at`, or -1.
    long hex4(std::size_t at) const {
        if (at + 4 > text_.size()) {
            return -1;
        }
        long value = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            int digit = hex_value(text_[i]);
            if (digit < 0) {
                return -1;
            }
            value = value * 16 + digit;
        }
        return value;
    }

    std::string parse_string() {
        std::size_t begin = pos_;
        ++pos_; // opening quote
        std::string out;
        while (true) {
            std::size_t run = pos_;
            // Collects a run of ordinary bytes to append in one go; non-ASCII bytes pass through
            // unchanged. Without the cast they would be negative where char is signed and be taken
            // for control characters.
            while (!at_end() && text_[pos_] != '"' && text_[pos_] != '\\' &&
                   static_cast<unsigned char>(text_[pos_]) >= 0x20) {
                ++pos_;
            }
            out.append(text_.substr(run, pos_ - run));
            if (at_end()) {
                fail("Unterminated string starting at", begin);
            }
            char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c != '\\') {
                fail("Invalid control character at", pos_);
            }
            parse_escape(out, begin);
        }
    }

    // Expects pos_ on the backslash and leaves it behind the whole escape. A text that ends here
    // is reported at the string's opening quote, other faults at the escape itself.
    void parse_escape(std::string& out, std::size_t string_begin) {
        std::size_t backslash = pos_;
        ++pos_;
        if (at_end()) {
            fail("Unterminated string starting at", string_begin);
        }
        char e = text_[pos_++];
        switch (e) {
        case '"':
        case '\\':
        case '/':
            out += e;
            return;
        case 'b':
            out += '\b';
            return;
        case 'f':
            out += '\f';
            return;
        case 'n':
            out += '\n';
            return;
        case 'r':
            out += '\r';
            return;
        case 't':
            out += '\t';
            return;
        case 'u':
            break;
        default:
            fail(std::string("Invalid \\escape: '\\") + e + "'", backslash);
        }
        long cp = hex4(pos_);
        if (cp < 0) {
            fail("Invalid \\uXXXX escape", backslash);
        }
        pos_ += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            long low = hex4(pos_ + 2);
            if (low < 0) {
                fail("Invalid \\uXXXX escape", pos_);
            }
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                pos_ += 6;
            }
        }
        base::append_utf8(out, static_cast<char32_t>(cp)); // a lone surrogate keeps its 3-byte form
    }

    Json parse_number() {
        std::size_t start = pos_;
        if (peek() == '-') {
            ++pos_;
        }
        if (peek() == '0') {
            ++pos_;
        } else if (is_digit(peek())) {
            while (is_digit(peek())) {
                ++pos_;
            }
        } else {
            fail("Expecting value", start);
        }
        std::size_t int_end = pos_;
        bool is_float = false;
        // A point or an exponent mark is taken only with a digit behind it. "1." and "1e"
        // therefore read as the integer 1, and the caller refuses the rest.
        if (peek() == '.' && pos_ + 1 < text_.size() && is_digit(text_[pos_ + 1])) {
            is_float = true;
            pos_ += 2;
            while (is_digit(peek())) {
                ++pos_;
            }
        }
        if (peek() == 'e' || peek() == 'E') {
            std::size_t mark = pos_ + 1;
            if (mark < text_.size() && (text_[mark] == '+' || text_[mark] == '-')) {
                ++mark;
            }
            if (mark < text_.size() && is_digit(text_[mark])) {
                is_float = true;
                pos_ = mark;
                while (is_digit(peek())) {
                    ++pos_;
                }
            }
        }
        std::string_view number = text_.substr(start, pos_ - start);
        if (!is_float) {
            std::int64_t signed_value = 0;
            // Signed is tried first, so unsigned values appear only above 9223372036854775807. A
            // negative number below the signed range fails both attempts and is kept as digits.
            if (std::from_chars(number.data(), number.data() + number.size(), signed_value).ec ==
                std::errc{}) {
                return signed_value;
            }
            std::uint64_t unsigned_value = 0;
            if (std::from_chars(number.data(), number.data() + number.size(), unsigned_value).ec ==
                std::errc{}) {
                return unsigned_value;
            }
            // Wider than 64 bits: kept as its digits. JSON allows no leading zeros, so they are
            // already the form a writer gives the number.
            return Json::binary(Json::binary_t::container_type(number.begin(), number.end()),
                                BIG_INTEGER_SUBTYPE);
        }
        return parse_double(number, int_end - start);
    }

    // int_part_length counts the minus sign as well. from_chars leaves value untouched when the
    // number is out of range, so the direction is worked out from the text instead.
    static double parse_double(std::string_view number, std::size_t int_part_length) {
        double value = 0;
        auto result = std::from_chars(number.data(), number.data() + number.size(), value);
        if (result.ec == std::errc{}) {
            return value;
        }
        // Out of range: too large becomes infinity, too small becomes zero, as strtod rounds them.
        bool negative = number.front() == '-';
        std::string_view digits = number.substr(negative ? 1 : 0, int_part_length - (negative ? 1 : 0));
        long long magnitude = 0;
        // magnitude is the power of ten for a number written as 0.d1d2... with d1 not zero:
        // "12e400" starts with 2, "0.001e-400" with -2.
        if (digits != "0") {
            magnitude = static_cast<long long>(digits.size());
        } else {
            std::size_t first = number.find_first_not_of('0', int_part_length + 1);
            magnitude = -static_cast<long long>(first - int_part_length - 1);
        }
        if (auto e = number.find_first_of("eE"); e != std::string_view::npos) {
            long long exponent = 0;
            // from_chars accepts a minus but no plus, so a plus is stepped over.
            std::size_t from = e + 1 + (number[e + 1] == '+' ? 1 : 0);
            auto parsed = std::from_chars(number.data() + from, number.data() + number.size(), exponent);
            if (parsed.ec == std::errc::result_out_of_range) {
                exponent = number[from] == '-' ? -BIG_EXPONENT : BIG_EXPONENT;
            }
            magnitude += std::clamp(exponent, -BIG_EXPONENT, BIG_EXPONENT);
        }
        // Doubles end near 1e308 and 1e-324, so an out-of-range magnitude is far from 0 and its
        // sign decides: "12e400" has 402 and gives infinity, "1e-400" has -399 and gives zero.
        double result_value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -result_value : result_value;
    }

    std::string_view text_;
    // Byte offset of the next unread character; it never passes text_.size(), which substr needs
    // in order not to throw.
    std::size_t pos_ = 0;
};

} // namespace

// is_binary has to come first, because get_binary throws for any other type.
bool is_big_integer(const nlohmann::ordered_json& value) {
    return value.is_binary() && value.get_binary().has_subtype() &&
           value.get_binary().subtype() == BIG_INTEGER_SUBTYPE;
}

std::string json_type_name(const nlohmann::ordered_json& value) {
    return is_big_integer(value) ? "number" : value.type_name();
}

nlohmann::ordered_json parse_json_text(std::string_view text) {
    return Parser(text).parse_document();
}

} // namespace config
