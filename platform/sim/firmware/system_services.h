// int 15h, the AT's system services, as the IBM PC/AT's firmware (of
// 06/10/85, the first with the configuration table) answers them on this
// PC: the wait (86h), the extended memory (88h: none), the configuration
// table (C0h), and the hooks that other firmware calls for a program to
// take over (4Fh keyboard intercept, 85h SysReq, 90h device busy, 91h
// interrupt complete), which answer as nothing took them.
#pragma once

#include "platform/pc.h"
#include "platform/sim/answer.h"

namespace sim {

class SystemServices {
public:
    static constexpr uint8_t KeyboardIntercept = 0x4F;
    static constexpr uint8_t SysReqKey = 0x85;
    static constexpr uint8_t ExtendedMemory = 0x88;
    static constexpr uint8_t DeviceBusy = 0x90;
    static constexpr uint8_t InterruptComplete = 0x91;
    static constexpr uint8_t Configuration = 0xC0;

    explicit SystemServices(bool firmwareWait) : firmwareWait_(firmwareWait) {}

    // C0h answers BX, the table's offset in the ROM's segment, which the
    // ROM's entry puts in ES (Rom::ConfigurationTableOffset).
    Answer call(pc::Registers& regs) const;

private:
    bool firmwareWait_;
};

}  // namespace sim
