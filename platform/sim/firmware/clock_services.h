// The firmware's time of day: the ticks that the ROM's int 08h handler
// counts at 40:6Ch, with midnight at 40:70h, and int 1Ah, which reads and
// sets them. The PC starts at midnight, on the date below.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "platform/sim/firmware/bios_data_area.h"

namespace sim {

class ClockServices {
public:
    // The real-time clock's date when the PC starts (BCD), 1 January 2000.
    static constexpr uint16_t StartCenturyYear = 0x2000;
    static constexpr uint16_t StartMonthDay = 0x0101;

    explicit ClockServices(BiosDataArea area) : area_(area) {}

    // One tick of the timer's 18.2 Hz: at 1,573,040 ticks a day it is
    // midnight again, and 40:70h says so until int 1Ah function 00h reads it.
    void tick() { advance(1); }
    // So many ticks at once, midnight as often as it comes.
    void advance(uint64_t ticks);
    // int 1Ah: false for functions not provided.
    bool call(pc::Registers& regs, bool& carry);

private:
    void readTimeOfDay(pc::Registers& regs) const;

    BiosDataArea area_;
};

}  // namespace sim
