// The firmware's services of devices this PC does not have: no diskette
// drive or fixed disk (int 13h), no serial port (int 14h), no printer
// (int 17h). Each answers as SeaBIOS answers for a device that is not
// there; the equipment word and the port addresses at 40:00h-40:0Fh say
// the same (none).
#pragma once

#include "platform/pc.h"
#include "platform/sim/answer.h"
#include "platform/sim/firmware/bios_data_area.h"

namespace sim {

class AbsentDevices {
public:
    static constexpr uint8_t DiskInterruptNumber = 0x13;
    static constexpr uint8_t SerialInterruptNumber = 0x14;
    static constexpr uint8_t PrinterInterruptNumber = 0x17;
    // int 13h's status for a drive that is not there: a bad command.
    static constexpr uint8_t BadCommand = 0x01;

    explicit AbsentDevices(BiosDataArea area) : area_(area) {}

    // Every disk function, for every drive (DL): AH = 01h, the carry set,
    // and the status kept as the last one, at 40:41h for a diskette (DL
    // below 80h) or 40:74h for a fixed disk.
    Answer disk(pc::Registers& regs);
    // Every serial or printer function: the registers as they were, the
    // carry set.
    static Answer absentPort() { return Answer::Refused; }

private:
    BiosDataArea area_;
};

}  // namespace sim
