// Trace lines, for example:
//   int 10h AX=0F00 BX=0000 CX=0000 DX=0000 -> AX=2804 BX=0000 CX=0000 DX=0000
//   out 43h B6
//   in  61h 30
//   wait 100 units (clock 100)
#include "trace.h"

#include <cstdio>
#include <string>

namespace sim {

namespace {

std::string Hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string RegisterText(const pc::Registers& regs) {
    return "AX=" + Hex(regs.ax, 4) + " BX=" + Hex(regs.bx, 4) + " CX=" + Hex(regs.cx, 4) +
           " DX=" + Hex(regs.dx, 4);
}

}  // namespace

void Trace::interrupt(uint8_t number, const pc::Registers& in, const pc::Registers& out,
                      bool provided) {
    endWait();
    out_ << "int " << Hex(number, 2) << "h " << RegisterText(in) << " -> " << RegisterText(out)
         << (provided ? "" : " (not provided)") << '\n';
}

void Trace::portOut(uint16_t port, uint8_t value, bool device) {
    endWait();
    out_ << "out " << Hex(port, 2) << "h " << Hex(value, 2) << (device ? "" : " (no device)")
         << '\n';
}

void Trace::portIn(uint16_t port, uint8_t value, bool device) {
    endWait();
    out_ << "in  " << Hex(port, 2) << "h " << Hex(value, 2) << (device ? "" : " (no device)")
         << '\n';
}

void Trace::delayUnit(uint64_t clockAfter) {
    ++waitedUnits_;
    clockAtWaitEnd_ = clockAfter;
}

void Trace::endWait() {
    if (waitedUnits_ == 0) return;
    out_ << "wait " << waitedUnits_ << (waitedUnits_ == 1 ? " unit" : " units") << " (clock "
         << clockAtWaitEnd_ << ")\n";
    waitedUnits_ = 0;
}

void Trace::flush() {
    endWait();
    out_.flush();
}

}  // namespace sim
