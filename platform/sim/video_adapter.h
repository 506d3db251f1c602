// The display adapter as its firmware sees it: mode, pages, cursors and the
// adapter's memory, laid out as on a PC. The firmware's part of that state
// (mode, columns, page, cursors and their shape) lives in the BIOS data
// area, where programs read it too.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "devices/display_registers.h"

#include "platform/sim/firmware/bios_data_area.h"

namespace sim {

struct CursorPosition {
    uint8_t row = 0;
    uint8_t column = 0;
};

struct CursorShape {
    uint8_t start = 0;
    uint8_t stop = 0;
};

class VideoAdapter {
public:
    static constexpr int PageCount = 8;
    // 16 KB at B800:0000, which the colour adapter repeats once through its
    // 32 KB window: offsets 0000h-7FFFh reach the byte at offset mod 16 KB;
    // from 8000h (C0000h on) nothing answers.
    static constexpr int ColourMemoryBytes = 0x4000;
    static constexpr int ColourWindowBytes = 0x8000;
    static constexpr uint8_t UnansweredByte = 0xFF;  // what a read gives where no memory is
    static constexpr int MonochromeMemoryBytes = 0x1000;  // 4 KB at B000:0000
    static constexpr int TextRows = 25;
    // A text page: 40 or 80 columns by 25 rows of two bytes, rounded up.
    static constexpr int TextPageBytes40 = 0x800;
    static constexpr int TextPageBytes80 = 0x1000;
    static constexpr int GraphicsRows = 200;
    static constexpr int OddRowBank = 0x2000;
    static constexpr int BytesPerGraphicsRow = 80;
    static constexpr uint8_t BlankCharacter = 0x20;  // what a cleared text cell holds
    // In a mode number given to a mode set: select the mode, keep video memory.
    static constexpr uint8_t KeepMemoryBit = 0x80;

    // The adapter as the BIOS leaves it at power-on: in the start mode if
    // the adapter has it, else in mode 3 (colour) or 7 (monochrome), its
    // registers set and its screen cleared for that mode; the firmware's
    // state reports initialMode as given. With a BIOS data area of its own,
    // for an adapter used alone.
    VideoAdapter(Adapter adapter, uint8_t initialMode);
    // With the PC's BIOS data area (not owned).
    VideoAdapter(Adapter adapter, uint8_t initialMode, BiosDataArea area);
    // A copy is a snapshot (of the display, for a picture), with a copy of
    // the data area of its own.

    Adapter adapter() const { return adapter_; }
    // The mode the adapter is in (the start mode as it was given, before the
    // first mode set).
    uint8_t mode() const { return area_->byte(bda::VideoMode); }
    // The mode as function 0Fh reports it: with bit 7 set when the last mode
    // set kept video memory.
    uint8_t reportedMode() const { return keptMemory_ ? mode() | KeepMemoryBit : mode(); }
    uint8_t columns() const { return static_cast<uint8_t>(area_->word(bda::VideoColumns)); }
    uint8_t activePage() const { return area_->byte(bda::ActivePage); }
    CursorShape cursorShape() const {
        return {area_->byte(bda::CursorStartLine), area_->byte(bda::CursorEndLine)};
    }
    CursorPosition cursor(uint8_t page) const;
    // The registers that decide what the monitor shows.
    const DisplayRegisters& registers() const { return registers_; }
    DisplayRegisters& registers() { return registers_; }
    const std::array<uint8_t, ColourMemoryBytes>& memory() const { return memory_; }
    // For a processor that addresses the adapter's memory directly.
    std::array<uint8_t, ColourMemoryBytes>& memory() { return memory_; }

    // Selects the mode given by the lower 7 bits of request, programming the
    // registers as the BIOS does and clearing video memory unless bit 7 is
    // set. Returns false when the adapter cannot show the mode (nothing
    // changes).
    bool setMode(uint8_t request);
    void setCursor(uint8_t page, CursorPosition position);
    void setCursorShape(CursorShape shape);
    // Selects the page shown (the caller keeps it below PageCount).
    void setActivePage(uint8_t page);
    // Bytes a page takes in the mode the adapter is in.
    uint16_t pageBytes() const;
    BiosDataArea& dataArea() { return *area_; }
    const BiosDataArea& dataArea() const { return *area_; }

    // Graphics points, at the byte and bit that the PC firmware's arithmetic
    // gives for any column and row, on the screen or not (see pixelOffset).
    // Where that byte is past the adapter's window, nothing answers: a write
    // is lost and a read finds every bit set. Outside a graphics mode a
    // write is ignored and a read gives 0.
    void writePixel(uint16_t column, uint16_t row, uint8_t colour);
    uint8_t readPixel(uint16_t column, uint16_t row) const;

    // Text cells (character, attribute) of a page in a text mode.
    uint8_t& textCell(uint8_t page, int row, int column, int byte);
    uint8_t textCell(uint8_t page, int row, int column, int byte) const;

    bool isGraphicsMode() const;
    int pixelsPerRow() const;  // 320 or 640 in graphics modes, 0 otherwise
    int bitsPerPixel() const;  // 2 or 1 in graphics modes, 0 otherwise

    static uint8_t columnsOfMode(uint8_t mode);

private:
    void clearScreen(bool graphics);
    std::optional<std::size_t> pixelOffset(uint16_t column, uint16_t row) const;
    int pixelShift(uint16_t column) const;
    std::size_t textOffset(uint8_t page, int row, int column, int byte) const;

    void setModeState(uint8_t mode);

    Adapter adapter_;
    HeldDataArea area_;
    // Whether the last mode set kept video memory: the colour adapter's
    // firmware keeps no such fact in the data area.
    bool keptMemory_ = false;
    DisplayRegisters registers_;
    std::array<uint8_t, ColourMemoryBytes> memory_{};
};

}  // namespace sim
