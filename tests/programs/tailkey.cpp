// A program of one's own that reads what DOS gives it: the command tail in
// its program segment prefix, and a key (int 21h function 08h), printed
// with function 02h; the key is its exit status.
#include "platform/pc.h"

namespace {

// The prefix's command tail, at offset 80h of the program's segment: read
// through a variable, so that the compiler takes the address as data.
volatile unsigned TailAddress = 0x80;

void Put(uint8_t character) {
    pc::Registers regs;
    regs.setAh(0x02);
    regs.setDl(character);
    pc::dosInterrupt(regs);
}

void Print(const char* text) {
    while (*text) Put(static_cast<uint8_t>(*text++));
}

uint8_t ReadKey() {
    pc::Registers regs;
    regs.setAh(0x08);
    pc::dosInterrupt(regs);
    return regs.al();
}

}  // namespace

int main() {
    const auto* tail = reinterpret_cast<const volatile uint8_t*>(TailAddress);
    Print("tail:");
    for (uint8_t i = 0; i < tail[0]; ++i) Put(tail[1 + i]);
    Print("\r\nkey? ");
    const uint8_t key = ReadKey();
    Put(key);
    Print("\r\n");
    return key;
}
