// The delay on any PC, through the firmware's fixed-length wait. A long wait
// goes as calls of at most a second: some firmware never returns from a wait
// of eight seconds or more, and each call rounds up to the firmware's own
// clock tick (976.6 us on the AT), so shorter calls would add up. Firmware
// that refuses the wait (carry set) leaves the count-down loop.
#include "platform/firmware.h"
#include "platform/pc.h"

namespace pc {

namespace {

constexpr uint16_t MaxUnitsPerWait = 100;

}  // namespace

void delay(uint16_t units) {
    while (units != 0) {
        const uint16_t chunk = units < MaxUnitsPerWait ? units : MaxUnitsPerWait;
        const uint32_t microseconds = uint32_t{chunk} * MicrosecondsPerDelayUnit;
        Registers regs;
        regs.setAh(SystemWait);
        regs.cx = static_cast<uint16_t>(microseconds >> 16);
        regs.dx = static_cast<uint16_t>(microseconds & 0xFFFFu);
        if (systemInterrupt(regs)) {
            for (; units != 0; --units) countDownUnit();
            return;
        }
        units = static_cast<uint16_t>(units - chunk);
    }
}

}  // namespace pc
