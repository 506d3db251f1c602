#include "platform/sim/firmware/system_services.h"

#include "platform/firmware.h"
#include "platform/sim/firmware/rom.h"

namespace sim {

// The wait of CX:DX microseconds (made by SimulatedPc::wait once the call is
// traced); a refusal leaves AH 86h, as the firmware of the PC/XT, which has
// no such wait, answers. The intercept leaves the scan code to the keyboard's
// handler (carry set); the other hooks return AH 00h, the carry clear.
Answer SystemServices::call(pc::Registers& regs) const {
    switch (regs.ah()) {
        case pc::SystemWait: return firmwareWait_ ? Answer::Done : Answer::Refused;
        case KeyboardIntercept: return Answer::Refused;
        case SysReqKey:
        case DeviceBusy:
        case InterruptComplete: regs.setAh(0); return Answer::Done;
        case ExtendedMemory: regs.ax = 0; return Answer::Done;  // 640 KB, nothing past 1 MB
        case Configuration:
            regs.setAh(0);
            regs.bx = Rom::ConfigurationTableOffset;
            return Answer::Done;
        default: return Answer::NotProvided;
    }
}

}  // namespace sim
