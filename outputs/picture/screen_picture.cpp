// Colours as an RGB monitor shows them: the 16 colours of the colour
// adapter's four signals (red, green, blue, intensity; the monitor makes
// dark yellow brown), chosen by the registers as the adapter chooses them.
#include "outputs/picture/screen_picture.h"

#include <array>

#include "platform/sim/font8x8.h"

namespace tools {

namespace {

using sim::Crtc6845;
using sim::DisplayRegisters;

constexpr std::array<Rgb, 16> Colours{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
constexpr Rgb Black = Colours[0];
constexpr Rgb LightGray = Colours[7];
constexpr Rgb White = Colours[15];
constexpr uint8_t Intense = 8;

// Mode 4's colours 1 to 3 in each palette, before intensity: green, red,
// brown; cyan, magenta, light gray; and, with the colour burst off, cyan,
// red, light gray.
constexpr std::array<uint8_t, 3> GreenRedBrown{2, 4, 6};
constexpr std::array<uint8_t, 3> CyanMagentaGray{3, 5, 7};
constexpr std::array<uint8_t, 3> CyanRedGray{3, 4, 7};

constexpr int CellSize = sim::Font8x8::Size;
constexpr int TextRows = sim::VideoAdapter::TextRows;
constexpr int GraphicsRows = sim::VideoAdapter::GraphicsRows;
constexpr int BankBytes = sim::VideoAdapter::OddRowBank;
constexpr int BytesPerRow = sim::VideoAdapter::BytesPerGraphicsRow;
constexpr uint8_t AttributeBlink = 0x80;

struct CellColours {
    Rgb foreground;
    Rgb background;
    bool underline = false;
};

Picture Blank(int width, int height) {
    // The cast comes before the product, so that it is computed in size_t and not in int.
    return Picture{width, height, std::vector<Rgb>(static_cast<std::size_t>(width) * height)};
}

bool Monochrome(const sim::VideoAdapter& video) { return video.adapter() == sim::Adapter::Monochrome; }

bool IsGraphics(const sim::VideoAdapter& video) {
    return !Monochrome(video) && (video.registers().modeControl & sim::ModeGraphics);
}

bool IsHighResolution(const sim::VideoAdapter& video) {
    return video.registers().modeControl & sim::ModeHighResolutionGraphics;
}

int TextColumns(const sim::VideoAdapter& video) {
    return Monochrome(video) || (video.registers().modeControl & sim::ModeEightyColumns) ? 80 : 40;
}

std::array<Rgb, 4> Palette320(const DisplayRegisters& registers) {
    const uint8_t select = registers.colourSelect;
    const auto& palette = (registers.modeControl & sim::ModeBlackAndWhite) ? CyanRedGray
                          : (select & sim::ColourSelectPalette)             ? CyanMagentaGray
                                                                            : GreenRedBrown;
    const uint8_t intensity = (select & sim::ColourSelectIntensity) ? Intense : 0;
    return {Colours[select & sim::ColourSelectColour], Colours[palette[0] | intensity],
            Colours[palette[1] | intensity], Colours[palette[2] | intensity]};
}

// The 6845 counts rows of two scan lines in words from its start address;
// its row address's lowest bit chooses the bank of the odd lines.
Picture CaptureGraphics(const sim::VideoAdapter& video) {
    const DisplayRegisters& registers = video.registers();
    const bool high = IsHighResolution(video);
    const int bits = high ? 1 : 2;
    const int pointsPerByte = 8 / bits;
    const std::array<Rgb, 4> palette =
        high ? std::array<Rgb, 4>{Black, Colours[registers.colourSelect & sim::ColourSelectColour]}
             : Palette320(registers);
    Picture screen = Blank(BytesPerRow * pointsPerByte, GraphicsRows);
    const int start = registers.crtc.startAddress() * 2;
    for (int y = 0; y < GraphicsRows; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const int address = ((start + (y >> 1) * BytesPerRow + x / pointsPerByte) & (BankBytes - 1)) |
                                (y & 1) * BankBytes;
            const int shift = (pointsPerByte - 1 - x % pointsPerByte) * bits;
            const int value = (video.memory()[address] >> shift) & ((1 << bits) - 1);
            screen.pixels[static_cast<std::size_t>(y) * screen.width + x] = palette[value];
        }
    }
    return screen;
}

// With blinking on, bit 7 blinks the character and the background has 8
// colours; with it off, the background has 16.
CellColours ColourCell(uint8_t attribute, bool blinkEnabled, BlinkPhase blink) {
    const Rgb background = Colours[blinkEnabled ? (attribute >> 4) & 7 : attribute >> 4];
    const bool hidden = blinkEnabled && (attribute & AttributeBlink) && !blink.characters;
    return {hidden ? background : Colours[attribute & 0x0F], background};
}

// The monochrome adapter knows hidden, reverse, underlined, bright and
// normal cells; bit 7 blinks the character, or, with blinking off,
// brightens a reverse cell's background.
CellColours MonochromeCell(uint8_t attribute, bool blinkEnabled, BlinkPhase blink) {
    const uint8_t colours = attribute & 0x77;
    const bool bit7 = attribute & AttributeBlink;
    const Rgb bright = (attribute & 0x08) ? White : LightGray;
    CellColours cell{bright, Black};
    if (colours == 0x00) {
        cell = {Black, Black};
    } else if (colours == 0x70) {
        cell = {Black, !blinkEnabled && bit7 ? White : LightGray};
    } else if (colours == 0x01) {
        cell.underline = true;
    }
    if (blinkEnabled && bit7 && !blink.characters) cell = {cell.background, cell.background};
    return cell;
}

// Whether the 6845 draws the cursor on a scan line of its cell: from start
// to end, or, with start past end, its two parts.
bool CursorOnScanLine(const Crtc6845& crtc, int line) {
    const int start = crtc.value(Crtc6845::CursorStart) & Crtc6845::ScanLineMask;
    const int end = crtc.value(Crtc6845::CursorEnd) & Crtc6845::ScanLineMask;
    return start <= end ? line >= start && line <= end : line <= end || line >= start;
}

// The picture's cells are 8 lines, the 6845's as many as its maximum scan
// line register says: 8 on the colour adapter, 14 on the monochrome one
// (0Dh). Line d of the picture's cell stands for the 6845's lines it covers,
// whole or in part, ⌊d × H / 8⌋ to ⌊(d × H + H − 1) / 8⌋, and shows the
// cursor if any of them has it: the MDA's usual lines 11 and 12 (0B0Ch) are
// the picture's 6 and 7, where its underline is too.
bool IsCursorLine(const Crtc6845& crtc, int line) {
    const int height = (crtc.value(Crtc6845::MaximumScanLine) & Crtc6845::ScanLineMask) + 1;
    for (int scanLine = line * height / CellSize; scanLine <= (line * height + height - 1) / CellSize; ++scanLine) {
        if (CursorOnScanLine(crtc, scanLine)) return true;
    }
    return false;
}

struct TextLayout {
    int columns;
    int memoryBytes;
    int start;  // in words
};

TextLayout LayoutOf(const sim::VideoAdapter& video) {
    return {TextColumns(video),
            Monochrome(video) ? sim::VideoAdapter::MonochromeMemoryBytes : sim::VideoAdapter::ColourMemoryBytes,
            video.registers().crtc.startAddress()};
}

// The cell the cursor is in, counted from the screen's first, if it is on
// the screen and the 6845 shows it.
std::optional<int> CursorCell(const sim::VideoAdapter& video, const TextLayout& layout) {
    const Crtc6845& crtc = video.registers().crtc;
    if ((crtc.value(Crtc6845::CursorStart) & Crtc6845::CursorModeMask) == Crtc6845::CursorHidden) return std::nullopt;
    const int cell = (crtc.cursorAddress() - layout.start) & (layout.memoryBytes / 2 - 1);
    if (cell >= layout.columns * TextRows) return std::nullopt;
    return cell;
}

void DrawCell(Picture& screen, int row, int column, uint8_t character, const CellColours& colours,
              bool cursor, const Crtc6845& crtc) {
    for (int y = 0; y < CellSize; ++y) {
        const bool solid = (cursor && IsCursorLine(crtc, y)) || (colours.underline && y == CellSize - 1);
        for (int x = 0; x < CellSize; ++x) {
            const bool set = solid || sim::Font8x8::isSet(character, x, y);
            const std::size_t index =
                static_cast<std::size_t>(row * CellSize + y) * screen.width + column * CellSize + x;
            screen.pixels[index] = set ? colours.foreground : colours.background;
        }
    }
}

Picture CaptureText(const sim::VideoAdapter& video, BlinkPhase blink) {
    const TextLayout layout = LayoutOf(video);
    const DisplayRegisters& registers = video.registers();
    const bool blinkEnabled = registers.modeControl & sim::ModeBlink;
    const std::optional<int> cursor = blink.cursor ? CursorCell(video, layout) : std::nullopt;
    Picture screen = Blank(layout.columns * CellSize, TextRows * CellSize);
    for (int cell = 0; cell < layout.columns * TextRows; ++cell) {
        const int address = ((layout.start + cell) * 2) % layout.memoryBytes;
        const uint8_t character = video.memory()[address];
        const uint8_t attribute = video.memory()[address + 1];
        const CellColours colours = Monochrome(video) ? MonochromeCell(attribute, blinkEnabled, blink)
                                                      : ColourCell(attribute, blinkEnabled, blink);
        DrawCell(screen, cell / layout.columns, cell % layout.columns, character, colours, cursor == cell,
                 registers.crtc);
    }
    return screen;
}

}  // namespace

Picture CaptureScreen(const sim::VideoAdapter& video, BlinkPhase blink) {
    const bool graphics = IsGraphics(video);
    if (!(video.registers().modeControl & sim::ModeVideoEnabled)) {
        // The adapter sends black, at the size of what it would show.
        return graphics ? Blank(IsHighResolution(video) ? 640 : 320, GraphicsRows)
                        : Blank(TextColumns(video) * CellSize, TextRows * CellSize);
    }
    return graphics ? CaptureGraphics(video) : CaptureText(video, blink);
}

bool HasBlinking(const sim::VideoAdapter& video) {
    if (IsGraphics(video) || !(video.registers().modeControl & sim::ModeVideoEnabled)) return false;
    const TextLayout layout = LayoutOf(video);
    if (CursorCell(video, layout)) {
        for (int line = 0; line < CellSize; ++line) {
            if (IsCursorLine(video.registers().crtc, line)) return true;
        }
    }
    if (!(video.registers().modeControl & sim::ModeBlink)) return false;
    for (int cell = 0; cell < layout.columns * TextRows; ++cell) {
        if (video.memory()[((layout.start + cell) * 2) % layout.memoryBytes + 1] & AttributeBlink) return true;
    }
    return false;
}

Picture Enlarge(const Picture& screen, int scale) {
    const int across = scale;
    // Pixels of a 640-wide screen are drawn twice as tall as wide, to keep its proportions: at
    // scale 1, 640 by 200 becomes 640 by 400, the size 320 by 200 reaches at scale 2.
    const int down = screen.width >= 640 ? 2 * scale : scale;
    Picture large = Blank(screen.width * across, screen.height * down);
    for (int y = 0; y < large.height; ++y) {
        for (int x = 0; x < large.width; ++x) {
            // Whole-number division repeats each source pixel in a block, without blending: with
            // across 2 and down 4, the point (5, 7) takes source pixel (2, 1).
            large.pixels[static_cast<std::size_t>(y) * large.width + x] = screen.at(x / across, y / down);
        }
    }
    return large;
}

}  // namespace tools
