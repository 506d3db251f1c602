// Trace lines, for example:
//   int 10h AX=0F00 BX=0000 CX=0000 DX=0000 -> AX=2804 BX=0000 CX=0000 DX=0000
//   out 43h B6
//   in  61h 30
//   int 21h AX=0900 BX=0000 CX=0000 DX=0110 -> AX=0924 BX=0000 CX=0000 DX=0110 text "Hi\r\n"
//   int 15h AX=8600 BX=0000 CX=0000 DX=79FF -> AX=8600 BX=0000 CX=0000 DX=79FF
//   wait 31250 us (clock 31250 us)
//   count-down 100 units (clock 1031250 us)
//   note: mode 13h (a VGA's) is not one the colour adapter shows: ignored
//   irq int 08h (clock 54926 us)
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

// The text as a C string literal: printable ASCII as it is, the rest escaped.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        switch (byte) {
            case '\r': quoted += "\\r"; break;
            case '\n': quoted += "\\n"; break;
            case '\t': quoted += "\\t"; break;
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            default:
                if (byte >= 0x20 && byte < 0x7F) {
                    quoted += character;
                } else {
                    quoted += "\\x" + Hex(byte, 2);
                }
        }
    }
    return quoted + '"';
}

const char* AnswerText(Answer answer) {
    switch (answer) {
        case Answer::NotProvided: return " (not provided)";
        case Answer::Refused: return " (refused: carry set)";
        case Answer::WaitsForever: return " (waits for what cannot come)";
        case Answer::Waits: return " (waits)";
        case Answer::Done: break;
    }
    return "";
}

}  // namespace

void Trace::interrupt(uint8_t number, const pc::Registers& in, const pc::Registers& out,
                      Answer answer) {
    endCountDown();
    out_ << "int " << Hex(number, 2) << "h " << RegisterText(in) << " -> " << RegisterText(out)
         << AnswerText(answer) << '\n';
}

void Trace::dosText(const pc::Registers& in, const pc::Registers& out, std::string_view text) {
    endCountDown();
    out_ << "int 21h " << RegisterText(in) << " -> " << RegisterText(out) << " text " << Quoted(text) << '\n';
}

void Trace::portOut(uint16_t port, uint8_t value, bool device) {
    endCountDown();
    out_ << "out " << Hex(port, 2) << "h " << Hex(value, 2) << (device ? "" : " (no device)")
         << '\n';
}

void Trace::portIn(uint16_t port, uint8_t value, bool device) {
    endCountDown();
    out_ << "in  " << Hex(port, 2) << "h " << Hex(value, 2) << (device ? "" : " (no device)")
         << '\n';
}

void Trace::wait(uint64_t microseconds, uint64_t clockAfter) {
    endCountDown();
    out_ << "wait " << microseconds << " us (clock " << clockAfter << " us)\n";
}

void Trace::countDownUnit(uint64_t clockAfter) {
    ++countedUnits_;
    clockAtCountDownEnd_ = clockAfter;
}

void Trace::hardwareInterrupt(uint8_t vector, uint64_t clock) {
    endCountDown();
    out_ << "irq int " << Hex(vector, 2) << "h (clock " << clock << " us)\n";
}

void Trace::note(std::string_view text) {
    endCountDown();
    out_ << "note: " << text << '\n';
}

void Trace::endCountDown() {
    if (countedUnits_ == 0) return;
    out_ << "count-down " << countedUnits_ << (countedUnits_ == 1 ? " unit" : " units")
         << " (clock " << clockAtCountDownEnd_ << " us)\n";
    countedUnits_ = 0;
}

void Trace::flush() {
    endCountDown();
    out_.flush();
}

}  // namespace sim
