// Video mode and cursor through the video firmware.
#include "machine.h"

#include "platform/firmware.h"
#include "platform/pc.h"

// Each routine loads a function number into AH, calls the video interrupt and, where it has
// results, takes them from byte halves of the same register block.
void SetMode(Word mode) {
    pc::Registers regs;
    regs.setAh(pc::VideoSetMode);
    regs.setAl(LowByte(mode));
    pc::videoInterrupt(regs);
}

Word GetMode(Word& page, Word& columns) {
    pc::Registers regs;
    regs.setAh(pc::VideoGetState);
    pc::videoInterrupt(regs);
    columns = regs.ah();
    page = regs.bh();
    return regs.al();
}

void GetCursor(Word page, Word& row, Word& column, Word& start, Word& stop) {
    pc::Registers regs;
    regs.setAh(pc::VideoReadCursor);
    // Only the low byte goes into BH, so page 256 asks about page 0.
    regs.setBh(LowByte(page));
    pc::videoInterrupt(regs);
    stop = regs.cl();
    start = regs.ch();
    column = regs.dl();
    row = regs.dh();
}
