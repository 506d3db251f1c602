// int 1Ah functions 00h, 01h, 02h and 04h, and the tick of int 08h.
#include "platform/sim/firmware/clock_services.h"

namespace sim {

namespace {

uint8_t Bcd(unsigned value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

}  // namespace

void ClockServices::advance(uint64_t ticks) {
    uint64_t total = area_.doubleWord(bda::TimerTicks) + ticks;
    if (total >= bda::TicksPerDay) {
        total %= bda::TicksPerDay;
        area_.setByte(bda::MidnightFlag, 1);
    }
    area_.setDoubleWord(bda::TimerTicks, static_cast<uint32_t>(total));
}

bool ClockServices::call(pc::Registers& regs, bool& carry) {
    carry = false;
    switch (regs.ah()) {
        case 0x00: {
            const uint32_t ticks = area_.doubleWord(bda::TimerTicks);
            regs.cx = static_cast<uint16_t>(ticks >> 16);
            regs.dx = static_cast<uint16_t>(ticks & 0xFFFF);
            regs.setAl(area_.byte(bda::MidnightFlag));
            area_.setByte(bda::MidnightFlag, 0);
            return true;
        }
        case 0x01:
            area_.setDoubleWord(bda::TimerTicks, uint32_t{regs.cx} << 16 | regs.dx);
            area_.setByte(bda::MidnightFlag, 0);
            return true;
        case 0x02: readTimeOfDay(regs); return true;
        case 0x04:
            regs.cx = StartCenturyYear;
            regs.dx = StartMonthDay;
            return true;
        default: return false;
    }
}

// The real-time clock, read in BCD, runs with the ticks: hours in CH,
// minutes in CL, seconds in DH, no daylight saving in DL.
void ClockServices::readTimeOfDay(pc::Registers& regs) const {
    const uint64_t ticks = area_.doubleWord(bda::TimerTicks);
    const uint64_t seconds = ticks * 86400 / bda::TicksPerDay;
    regs.setCh(Bcd(static_cast<unsigned>(seconds / 3600)));
    regs.setCl(Bcd(static_cast<unsigned>(seconds / 60 % 60)));
    regs.setDh(Bcd(static_cast<unsigned>(seconds % 60)));
    regs.setDl(0);
}

}  // namespace sim
