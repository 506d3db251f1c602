// Console pieces over the DOS character-output service, one call a character.
#include "console.h"

#include "platform/firmware.h"
#include "platform/pc.h"

void WriteCharacter(char character) {
    pc::Registers regs;
    regs.setAh(pc::DosCharacterOutput);
    regs.setDl(static_cast<uint8_t>(character));
    pc::dosInterrupt(regs);
}

void WriteLabel(const char* label) {
    while (*label != '\0') WriteCharacter(*label++);
}

void WriteInteger(Word value, Word width) {
    // Widened so that -32768 has a magnitude too.
    int32_t magnitude = value < 0 ? -static_cast<int32_t>(value) : value;
    // The largest magnitude, 32768, takes five digits; the minus sign is written separately and
    // never stored here.
    char digits[6];
    int count = 0;
    // The test comes last so that 0 still yields one digit.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    const int length = count + (value < 0 ? 1 : 0);
    // A value wider than its field is written whole: -12 in width 2 has length 3, so no padding.
    for (int pad = width - length; pad > 0; --pad) WriteCharacter(' ');
    if (value < 0) WriteCharacter('-');
    while (count > 0) WriteCharacter(digits[--count]);
}

void WriteLineEnd() {
    WriteCharacter('\r');
    WriteCharacter('\n');
}
