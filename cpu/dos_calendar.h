// DOS's date and time of day: a date as days since 1 January 1980 (DOS's
// first day), a time as the BIOS's ticks since midnight (65,536 periods of
// the timer's 1,193,182 Hz clock each, about 18.2 a second), as DOS keeps
// them.
#pragma once

#include <cstdint>
#include <optional>

namespace dos {

struct Date {
    uint16_t year;
    uint8_t month;  // 1 to 12
    uint8_t day;    // 1 to 31
    bool operator==(const Date&) const = default;
};

struct TimeOfDay {
    uint8_t hour, minute, second, hundredths;
    bool operator==(const TimeOfDay&) const = default;
};

constexpr uint32_t TicksPerDay = 0x1800B0;  // what the BIOS counts from midnight to midnight

// The days since 1 January 1980 of a date DOS accepts (1980 to 2099), or
// nullopt.
std::optional<uint16_t> DaysOf(Date date);
Date DateOf(uint16_t days);
uint8_t DayOfWeek(uint16_t days);  // 0 Sunday to 6 Saturday

// The time of day of a tick count below TicksPerDay, and the tick nearest
// to a valid time (within the day), or nullopt.
TimeOfDay TimeOf(uint32_t ticks);
std::optional<uint32_t> TicksOf(TimeOfDay time);

// Reads "YYYY-MM-DD" and "HH:MM:SS" (optionally ".CC"), for the options
// that set the start of a run's clock.
std::optional<Date> ParseDate(const char* text);
std::optional<TimeOfDay> ParseTime(const char* text);

}  // namespace dos
