// What the routine set and the simulated PC must do, written out again here
// from their rules, sharing nothing with machine/ or platform/sim/ beyond
// the types of their interfaces: a fault in either, or one they share, shows
// up as a disagreement.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "machine/machine.h"
#include "platform/sim/video_adapter.h"

namespace fuzz::reference {

// A Word's 16 bits read as 0..65535, and the lower 8 of them.
constexpr uint16_t Bits16(Word value) { return static_cast<uint16_t>(value); }
constexpr uint8_t LowerByte(Word value) { return static_cast<uint8_t>(Bits16(value) % 256u); }

// The PC's side, as the firmware and hardware manuals give it.
constexpr uint8_t VideoInterrupt = 0x10;
constexpr uint8_t MemorySizeInterrupt = 0x12;
constexpr uint8_t SetModeFunction = 0x00;
constexpr uint8_t ReadCursorFunction = 0x03;
constexpr uint8_t WritePixelFunction = 0x0C;
constexpr uint8_t ReadPixelFunction = 0x0D;
constexpr uint8_t GetStateFunction = 0x0F;
constexpr uint16_t TimerCounter2Port = 0x42;
constexpr uint16_t TimerCommandPort = 0x43;
constexpr uint16_t SpeakerPort = 0x61;
constexpr uint8_t Counter2SquareWave = 0xB6;  // counter 2, low then high byte, mode 3, binary
constexpr uint8_t SpeakerOnBits = 0x03;       // counter 2 gate and speaker data
// Port 61h reads back bits 0-3 as written; bit 4 (the refresh toggle) and
// bit 5 (counter 2's output) are the hardware's, bits 6 and 7 read 0.
constexpr uint8_t SpeakerPortWrittenBits = 0x0F;
constexpr uint8_t SpeakerPortHardwareBits = 0x30;

// The screen of modes 4 and 5, the only points the write-pixel function
// may ever be given.
constexpr Word ScreenColumns = 320;
constexpr Word ScreenRows = 200;

// The clip window, in device coordinates, inclusive on all four sides: the
// whole 320 x 200 screen. No routine changes it.
constexpr Word FirstColumn = 0;
constexpr Word LastColumn = 319;
constexpr Word FirstRow = 0;
constexpr Word LastRow = 199;

// Device row of an upward user y: 199 - y, wrapping as 16 bits do.
Word DeviceRow(Word y);
bool InClipWindow(Word column, Word row);

// The generator: Seed starts at 1 and steps as (Seed * 2053 + 13839) mod 65536.
constexpr uint16_t StartSeed = 1;
uint16_t NextSeed(uint16_t seed);

// The request Plot leaves for the write-pixel function: 0Ch and the colour.
uint16_t DotCommand(Word colour);

// Counter 2's divisor for a tone of this frequency (not 0).
uint16_t ToneDivisor(Word frequency);

// The display as the video firmware keeps it, after the simulated PC's
// rules: the colour adapter accepts modes 0 to 6 and leaves everything as it
// was for any other; the monochrome one selects mode 7 whatever is asked.
// Bit 7 of the mode asked for keeps video memory, and is reported with the
// mode until the next mode set.
class Display {
public:
    static constexpr std::size_t MemoryBytes = 0x4000;  // the colour adapter's 16 KB
    using Memory = std::array<uint8_t, MemoryBytes>;

    struct CursorShape {
        uint8_t start;
        uint8_t stop;
    };

    // The start mode is the one reported before the first mode set (mode 3
    // on a colour adapter, 7 on a monochrome one, when none is given). With
    // no start mode given the PC starts as its firmware leaves it, the text
    // screen cleared; with one, video memory starts all 0, as whatever ran
    // before left it.
    Display(sim::Adapter adapter, std::optional<uint8_t> startMode);

    // Interrupt 10h function 00h.
    void setMode(uint8_t request);
    // Function 0Ch: in a graphics mode, at the point's byte for any column
    // and row, on the screen or off it; ignored outside a graphics mode.
    void writePixel(Word column, Word row, uint8_t colour);
    // Function 0Dh: the same point; 0 outside a graphics mode.
    uint8_t readPixel(Word column, Word row) const;

    // As function 0Fh reports it: with bit 7 set after a mode set that kept
    // video memory.
    uint8_t mode() const { return keptMemory_ ? static_cast<uint8_t>(mode_ | 0x80) : mode_; }
    uint8_t columns() const { return columns_; }
    uint8_t activePage() const { return 0; }  // a mode set selects page 0, and nothing else does
    CursorShape cursorShape() const;
    // Every page's cursor stays at row 0, column 0: nothing in the routine set moves one.
    uint8_t cursorRow() const { return 0; }
    uint8_t cursorColumn() const { return 0; }
    const Memory& memory() const { return memory_; }

private:
    int bitsPerPoint() const;  // 2 in modes 4 and 5, 1 in mode 6, else 0

    bool monochrome_;
    uint8_t mode_;
    bool keptMemory_ = false;
    uint8_t columns_;
    Memory memory_{};
};

}  // namespace fuzz::reference
