#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Calendar dates and times of day as the session log writes them: local, without a time zone.
namespace report {

struct Date {
    int year = 1970;
    int month = 1;
    int day = 1;

    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

// "YYYY-MM-DD" with a real calendar day (2024-02-30 is refused); nothing for any other text.
std::optional<Date> parse_date(std::string_view text);

// "HH:MM:SS" on a 24-hour clock as seconds since midnight; nothing for any other text.
std::optional<int> parse_time_of_day(std::string_view text);

// Days since 1970-01-01 in the proleptic Gregorian calendar (negative before it).
std::int64_t days_since_epoch(const Date& date);
Date date_from_days(std::int64_t days);

std::string format_date(const Date& date);          // "2024-03-05"
std::string format_time_of_day(int seconds_of_day); // "09:05:03"
// "2024-03-05 09:05:03", or the date alone without a time of day.
std::string format_date_time(const Date& date, std::optional<int> seconds_of_day);

} // namespace report
