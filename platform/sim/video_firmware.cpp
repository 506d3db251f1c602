// The video firmware (int 10h): one line per function, each only turning
// registers into a call on the adapter. Clipping and colour policy belong
// to the caller, as on a PC.
#include "simulated_pc.h"

#include "platform/firmware.h"

namespace sim {

bool SimulatedPc::videoFirmware(pc::Registers& regs) {
    switch (regs.ah()) {
        case pc::VideoSetMode:
            video_.setMode(regs.al());
            return true;
        case pc::VideoReadCursor: {
            const CursorPosition position = video_.cursor(regs.bh());
            const CursorShape shape = video_.cursorShape();
            regs.setDh(position.row);
            regs.setDl(position.column);
            regs.setCh(shape.start);
            regs.setCl(shape.stop);
            return true;
        }
        case pc::VideoWritePixel:
            video_.writePixel(regs.cx, regs.dx, regs.al());
            return true;
        case pc::VideoReadPixel:
            regs.setAl(video_.readPixel(regs.cx, regs.dx));
            return true;
        case pc::VideoGetState:
            regs.setAl(video_.reportedMode());
            regs.setAh(video_.columns());
            regs.setBh(video_.activePage());
            return true;
        default:
            return false;
    }
}

}  // namespace sim
