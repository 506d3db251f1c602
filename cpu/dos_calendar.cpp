/*
 * Converts dates to day counts and times of day to timer ticks, and back, in integers only. DaysOf
 * and TicksOf also decide what is valid, and the two parsers pass what they read through them.
 * DateOf and TimeOf check nothing and count on their caller for the range.
 */
#include "cpu/dos_calendar.h"

#include <algorithm>
#include <cstdio>

namespace dos {

namespace {

constexpr uint16_t FirstYear = 1980;
constexpr uint16_t LastYear = 2099;
constexpr uint8_t Tuesday = 2;  // 1 January 1980
// A tick is 65,536 / 1,193,182 s: hundredths = ticks × 6,553,600 / 1,193,182.
constexpr uint64_t HundredthsNumerator = 6'553'600;
constexpr uint64_t TimerHz = 1'193'182;

bool IsLeap(uint16_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

uint8_t DaysInMonth(uint16_t year, uint8_t month) {
    static constexpr uint8_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

uint16_t DaysInYear(uint16_t year) { return IsLeap(year) ? 366 : 365; }

}  // namespace

std::optional<uint16_t> DaysOf(Date date) {
    // The month is tested before DaysInMonth uses it as an index into its table.
    if (date.year < FirstYear || date.year > LastYear || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > DaysInMonth(date.year, date.month)) {
        return std::nullopt;
    }
    uint16_t days = 0;
    for (uint16_t year = FirstYear; year < date.year; ++year) days = static_cast<uint16_t>(days + DaysInYear(year));
    for (uint8_t month = 1; month < date.month; ++month) {
        days = static_cast<uint16_t>(days + DaysInMonth(date.year, month));
    }
    // Day 0 is 1 January 1980, hence the - 1: 1 March 1980 is 31 + 29 + 1 - 1 = 60. The last date,
    // 31 December 2099, is 43,829 and fits in 16 bits.
    return static_cast<uint16_t>(days + date.day - 1);
}

Date DateOf(uint16_t days) {
    Date date{FirstYear, 1, 1};
    // Whole years go first, then whole months: 366 days use up the leap year 1980 and leave 0,
    // which is 1 January 1981. A count past 43,829 gives a year that DaysOf refuses.
    while (days >= DaysInYear(date.year)) {
        days = static_cast<uint16_t>(days - DaysInYear(date.year));
        ++date.year;
    }
    while (days >= DaysInMonth(date.year, date.month)) {
        days = static_cast<uint16_t>(days - DaysInMonth(date.year, date.month));
        ++date.month;
    }
    date.day = static_cast<uint8_t>(days + 1);
    return date;
}

uint8_t DayOfWeek(uint16_t days) { return static_cast<uint8_t>((days + Tuesday) % 7); }

TimeOfDay TimeOf(uint32_t ticks) {
    // The numerator makes the product 64 bits wide; a day's ticks would overflow 32. The division
    // rounds down, so a time may come back a little earlier: 00:00:01.00 is tick 18, which reads
    // as 00:00:00.98.
    const uint64_t hundredths = ticks * HundredthsNumerator / TimerHz;
    return {static_cast<uint8_t>(hundredths / 360'000), static_cast<uint8_t>(hundredths / 6'000 % 60),
            static_cast<uint8_t>(hundredths / 100 % 60), static_cast<uint8_t>(hundredths % 100)};
}

std::optional<uint32_t> TicksOf(TimeOfDay time) {
    if (time.hour > 23 || time.minute > 59 || time.second > 59 || time.hundredths > 99) return std::nullopt;
    const uint64_t hundredths =
        ((uint64_t{time.hour} * 60 + time.minute) * 60 + time.second) * 100 + time.hundredths;
    // The nearest tick, within the day.
    const uint64_t ticks = (hundredths * TimerHz + HundredthsNumerator / 2) / HundredthsNumerator;
    // The day's last hundredths round past its last tick: 23:59:59.99 gives 1,573,042 and is held
    // to 1,573,039.
    return static_cast<uint32_t>(std::min<uint64_t>(ticks, TicksPerDay - 1));
}

std::optional<Date> ParseDate(const char* text) {
    unsigned year, month, day;
    char end;
    // The %c matches only if something follows the date, even a space; the count is then 4 and the
    // text is refused.
    if (std::sscanf(text, "%4u-%2u-%2u%c", &year, &month, &day, &end) != 3) return std::nullopt;
    const Date date{static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
    if (!DaysOf(date)) return std::nullopt;
    return date;
}

std::optional<TimeOfDay> ParseTime(const char* text) {
    unsigned hour, minute, second, hundredths = 0;
    char end;
    const int read = std::sscanf(text, "%2u:%2u:%2u.%2u%c", &hour, &minute, &second, &hundredths, &end);
    if (read != 3 && read != 4) return std::nullopt;
    // A count of 3 also comes from text where the hundredths failed to match, such as 12:30:45x or
    // 12:30:45. with nothing after its dot. The second scan accepts only text that ends with the
    // seconds.
    if (read == 3 && std::sscanf(text, "%2u:%2u:%2u%c", &hour, &minute, &second, &end) != 3) return std::nullopt;
    const TimeOfDay time{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), static_cast<uint8_t>(second),
                         static_cast<uint8_t>(hundredths)};
    if (!TicksOf(time)) return std::nullopt;
    return time;
}

}  // namespace dos
