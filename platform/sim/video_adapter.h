// The display adapter as its firmware sees it: mode, pages, cursors and the
// adapter's memory, laid out as on a PC.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

enum class Adapter { Colour, Monochrome };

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
    static constexpr int ColourMemoryBytes = 0x4000;  // 16 KB at B800:0000
    static constexpr int MonochromeMemoryBytes = 0x1000;  // 4 KB at B000:0000
    static constexpr int TextRows = 25;
    // A text page: 40 or 80 columns by 25 rows of two bytes, rounded up.
    static constexpr int TextPageBytes40 = 0x800;
    static constexpr int TextPageBytes80 = 0x1000;
    static constexpr int GraphicsRows = 200;
    static constexpr int OddRowBank = 0x2000;
    static constexpr int BytesPerGraphicsRow = 80;
    static constexpr uint8_t BlankCharacter = 0x20;  // what a cleared text cell holds

    VideoAdapter(Adapter adapter, uint8_t initialMode);

    Adapter adapter() const { return adapter_; }
    uint8_t mode() const { return mode_; }
    uint8_t columns() const { return columns_; }
    uint8_t activePage() const { return activePage_; }
    CursorShape cursorShape() const { return shape_; }
    CursorPosition cursor(uint8_t page) const { return cursors_[page % PageCount]; }
    const std::array<uint8_t, ColourMemoryBytes>& memory() const { return memory_; }
    // For a processor that addresses the adapter's memory directly.
    std::array<uint8_t, ColourMemoryBytes>& memory() { return memory_; }

    // Returns false when the adapter cannot show the mode (nothing changes).
    bool setMode(uint8_t mode);
    void setCursor(uint8_t page, CursorPosition position) { cursors_[page % PageCount] = position; }

    // Graphics points; anything off the screen or outside a graphics mode
    // is ignored on write and reads as 0.
    void writePixel(int16_t column, int16_t row, uint8_t colour);
    uint8_t readPixel(int16_t column, int16_t row) const;

    // Text cells (character, attribute) of a page in a text mode.
    uint8_t& textCell(uint8_t page, int row, int column, int byte);
    uint8_t textCell(uint8_t page, int row, int column, int byte) const;

    bool isGraphicsMode() const;
    int pixelsPerRow() const;  // 320 or 640 in graphics modes, 0 otherwise
    int bitsPerPixel() const;  // 2 or 1 in graphics modes, 0 otherwise

    static uint8_t columnsOfMode(uint8_t mode);

private:
    void clearScreen();
    int pixelOffset(int column, int row) const;
    std::size_t textOffset(uint8_t page, int row, int column, int byte) const;

    Adapter adapter_;
    uint8_t mode_;
    uint8_t columns_;
    uint8_t activePage_ = 0;
    CursorShape shape_;
    std::array<CursorPosition, PageCount> cursors_{};
    std::array<uint8_t, ColourMemoryBytes> memory_{};
};

}  // namespace sim
