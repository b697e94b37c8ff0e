#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// JSON text as the configuration file and the data files use it: the reader accepts NaN, Infinity
// and -Infinity, and the writer produces exactly the bytes of Python's
// json.dumps(value, indent=2, ensure_ascii=True), so files written by earlier versions and by hand
// keep their shape through a load and a save.
namespace config {

// A parse failure; what() reads like "Expecting value: line 1 column 1 (char 0)".
class JsonTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// nlohmann's integers stop at 64 bits. A wider one is held as its decimal digits in a binary value
// of this subtype, so that a key the program does not know is written back exactly as it was read;
// every reader of a known key finds no number there and uses its default.
inline constexpr nlohmann::ordered_json::binary_t::subtype_type BIG_INTEGER_SUBTYPE = 0xB1;

// Whether `value` is such an integer wider than 64 bits.
bool is_big_integer(const nlohmann::ordered_json& value);

// The kind of value for messages: nlohmann's type name, and "number" for an integer wider than 64 bits.
std::string json_type_name(const nlohmann::ordered_json& value);

// Parses UTF-8 text holding one JSON value (surrounded by optional whitespace).
// - NaN, Infinity and -Infinity are floating-point numbers.
// - A number without fraction or exponent is an integer (beyond 64 bits: a big integer, see
//   BIG_INTEGER_SUBTYPE); any other number is a floating-point number, also when its value is whole.
// - A key that occurs twice in one object keeps its last value at the place of its first occurrence.
// - A \u escape of a lone surrogate is kept as its 3-byte (WTF-8) form, so it is written back as it
//   came.
// Throws JsonTextError when the text is not valid JSON (nesting deeper than 500 counts as invalid).
nlohmann::ordered_json parse_json_text(std::string_view text);

// The value laid out with an indent of two blanks, "key": value members, {} and [] for empty
// containers, ASCII only (\u00e9 escapes, surrogate pairs beyond U+FFFF), shortest round-trip floats
// (1.0, 1e+16, 1e-05), NaN/Infinity/-Infinity. Lines are separated by '\n'; no final line break.
// Bytes that are not UTF-8 in a text are written as \ufffd; a big integer as its digits. Never throws
// for values the parser makes.
std::string dump_json_text(const nlohmann::ordered_json& value);

// A float as Python's repr() writes it: "1.0", "0.1", "1e+16", "1e-05", "-0.0", "nan", "inf".
std::string python_float_repr(double value);

} // namespace config
