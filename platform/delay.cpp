// The delay on any PC, through the firmware's fixed-length wait, counted in
// ticks of the real-time clock's 1,024 Hz interrupt, on which that wait
// rests. Firmware counts the wait down at each tick, and not all alike: the
// AT's by 976 us, DOSBox's by 997. A call for 976 k - 1 us (k up to 47)
// therefore ends at the k-th tick under either, so a wait made of such calls
// keeps real time to the tick wherever it runs. Firmware that refuses the
// wait (carry set) leaves the count-down loop.
#include "platform/firmware.h"
#include "platform/pc.h"

namespace pc {

namespace {

constexpr uint16_t TicksPerWait = 32;  // 31.25 ms: a tenth of a second in 3.2 calls
constexpr uint32_t UnitsPerSecond = 1000000 / MicrosecondsPerDelayUnit;

}  // namespace

void delay(uint16_t units) {
    uint32_t ticks = (uint32_t{units} * ClockTicksPerSecond + UnitsPerSecond / 2) / UnitsPerSecond;
    while (ticks != 0) {
        const uint16_t chunk = ticks < TicksPerWait ? static_cast<uint16_t>(ticks) : TicksPerWait;
        const uint32_t microseconds = uint32_t{chunk} * AtMicrosecondsPerTick - 1;
        Registers regs;
        regs.setAh(SystemWait);
        regs.cx = static_cast<uint16_t>(microseconds >> 16);
        regs.dx = static_cast<uint16_t>(microseconds & 0xFFFFu);
        if (systemInterrupt(regs)) {
            for (; units != 0; --units) countDownUnit();
            return;
        }
        ticks -= chunk;
    }
}

}  // namespace pc
