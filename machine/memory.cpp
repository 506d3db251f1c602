// The conventional memory size, as the firmware counts it.
#include "machine.h"

#include "platform/pc.h"

Word MemorySize() {
    pc::Registers regs;
    pc::memorySizeInterrupt(regs);
    return static_cast<Word>(regs.ax);
}
