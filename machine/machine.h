// The machine services: video mode and cursor, graphics points with
// clipping, the memory-size report, a 16-bit pseudo-random generator and
// tones on the speaker. Every parameter and result is a Word.
#pragma once

#include <stdint.h>

// A 16-bit integer, compared signed unless a routine says otherwise.
using Word = int16_t;

// The same 16 bits read as 0..65535.
constexpr uint16_t Unsigned(Word value) { return static_cast<uint16_t>(value); }

// The lower 8 bits of a Word, taken as unsigned (-1 gives 255).
constexpr uint8_t LowByte(Word value) { return static_cast<uint8_t>(Unsigned(value) & 0xFFu); }

// The services' own state, fixed at build time; no constructor runs.
struct MachineState {
    uint16_t Seed = 1;
    Word MaxColumn = 319;
    Word MinColumn = 0;
    Word MaxRow = 199;
    Word MinRow = 0;
    uint8_t ClipEnabled = 0;
    uint16_t DotCommand = 0;
};

extern MachineState State;

// Video mode and cursor.
void SetMode(Word mode);
Word GetMode(Word& page, Word& columns);
void GetCursor(Word page, Word& row, Word& column, Word& start, Word& stop);

// Memory size in kilobytes, as the firmware reports it.
Word MemorySize();

// The pseudo-random generator.
void SeedRandom(Word n);
Word Random();

// Points in user coordinates: x to the right, 0 to 319; y upward, 0 (the
// bottom line) to 199 (the top). The firmware's row is 199 - y.
void Plot(Word x, Word y, Word colour);
Word ReadDot(Word x, Word y);

// The speaker for duration delay units of 10 ms; frequency 0 is silence.
// The timer divides its 1,193,182 Hz clock by the divisor 1331000 /
// frequency (the quotient), so the pitch that sounds is 1193182 / divisor Hz,
// about 0.897 x frequency: Tone(440, 100) sounds 1193182 / 3025 = 394.44 Hz.
void Tone(Word frequency, Word duration);
