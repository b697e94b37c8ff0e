#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tracker {

// The poll-interval text as a number: a decimal floating-point number with optional sign,
// fraction and exponent, blanks around it allowed. Nothing when it does not parse or is not finite
// (1e999); a value too small for a double (1e-999) is 0.
std::optional<double> parse_interval(std::string_view text);

// A configured interval as the configuration holds it: an integer as a plain integer ("1"), a real
// number in its shortest form with at least one decimal ("1.0", "2.5"). Also the first text of the
// poll-interval field.
std::string interval_text(const nlohmann::ordered_json& value);

// The interval the poll worker uses, in that form, from the configuration mapping `cfg`. A stored
// value that is no usable interval (not a number, not finite, zero or less) is shown as the default
// "1", which is what the worker then uses, never as "nan" or "\"fast\"".
std::string configured_interval_text(const nlohmann::ordered_json& cfg);

} // namespace tracker
