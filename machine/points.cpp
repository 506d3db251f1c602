// Points in user coordinates, turned into device rows (199 - y).
#include "clip_dot.h"
#include "machine.h"

#include "platform/firmware.h"
#include "platform/pc.h"

namespace {

// Both Plot and ReadDot flip y before the video interrupt, but only Plot is clipped: it leaves the
// command and the clip switch in State, where ClipDot reads them, so both must be set before that
// call.
constexpr Word DeviceRow(Word y) { return static_cast<Word>(199 - y); }

}  // namespace

void Plot(Word x, Word y, Word colour) {
    const Word row = DeviceRow(y);
    const Word column = x;
    // Colour -1 goes in as 255, so its sign bits cannot spill into the command in the upper byte.
    State.DotCommand = static_cast<uint16_t>((pc::VideoWritePixel << 8) | LowByte(colour));
    State.ClipEnabled = 1;
    ClipDot(column, row);
}

void ClipDot(Word column, Word row) {
    if (State.ClipEnabled != 0) {
        // The comparison is signed: y = 200 gives row -1, which is dropped here.
        if (row < State.MinRow) return;
        if (row > State.MaxRow) return;
        if (column < State.MinColumn) return;
        if (column > State.MaxColumn) return;
    }
    pc::Registers regs;
    regs.ax = State.DotCommand;
    regs.cx = Unsigned(column);
    regs.dx = Unsigned(row);
    pc::videoInterrupt(regs);
}

Word ReadDot(Word x, Word y) {
    pc::Registers regs;
    regs.setAh(pc::VideoReadPixel);
    regs.cx = Unsigned(x);
    regs.dx = Unsigned(DeviceRow(y));
    pc::videoInterrupt(regs);
    return regs.al();
}
