// Colours as an RGB monitor shows them: the 16 text colours, mode 4's
// default palette (5 differs only in red for magenta), two colours in mode 6.
#include "outputs/picture/screen_picture.h"

#include <array>

#include "platform/sim/font8x8.h"
#include "platform/sim/teletype.h"

namespace tools {

namespace {

// Indexed by a colour number whose bits are blue 1, green 2, red 4 and bright 8. Entry 6 breaks
// the pattern: its green is 0x55, which makes brown instead of dark yellow.
constexpr std::array<Rgb, 16> TextColours{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
constexpr Rgb Black = TextColours[0];
constexpr Rgb LightGray = TextColours[7];
constexpr Rgb LightCyan = TextColours[11];
constexpr Rgb LightRed = TextColours[12];
constexpr Rgb LightMagenta = TextColours[13];
constexpr Rgb White = TextColours[15];

// The index is the pixel's value, so 2 is magenta here and red in mode 5.
constexpr std::array<Rgb, 4> Mode4Palette{Black, LightCyan, LightMagenta, White};
constexpr std::array<Rgb, 4> Mode5Palette{Black, LightCyan, LightRed, White};
constexpr std::array<Rgb, 2> Mode6Palette{Black, White};

constexpr int CellSize = sim::Font8x8::Size;

struct CellColours {
    Rgb foreground;
    Rgb background;
};

// Blink is not shown: bit 7 of the attribute is taken as part of neither colour.
CellColours ColourCell(uint8_t attribute) {
    // Attribute 0x9E gives foreground 14, yellow, and background 1, blue: the shift leaves 9, and
    // the mask drops the blink bit from it.
    return {TextColours[attribute & 0x0F], TextColours[(attribute >> 4) & 0x07]};
}

// The monochrome adapter knows normal, bright, reverse and hidden cells.
CellColours MonochromeCell(uint8_t attribute) {
    // The mask leaves out brightness (0x08) and blink (0x80), so 0x00, 0x08, 0x80 and 0x88 are all
    // hidden. This test and the next must come before the general case, which would draw such
    // cells as gray or white on black.
    if ((attribute & 0x77) == 0) return {Black, Black};
    if ((attribute & 0x77) == 0x70) return {Black, LightGray};
    // Other background bits are ignored: 0x17 looks like 0x07, gray on black, and 0x0F is white on
    // black.
    return {(attribute & 0x08) ? White : LightGray, Black};
}

Picture Blank(int width, int height) {
    // The cast comes before the product, so that it is computed in size_t and not in int.
    return Picture{width, height, std::vector<Rgb>(static_cast<std::size_t>(width) * height)};
}

Picture CaptureGraphics(const sim::VideoAdapter& video) {
    Picture screen = Blank(video.pixelsPerRow(), sim::VideoAdapter::GraphicsRows);
    for (int row = 0; row < screen.height; ++row) {
        for (int column = 0; column < screen.width; ++column) {
            const uint8_t value = video.readPixel(static_cast<int16_t>(column), static_cast<int16_t>(row));
            // The masks keep the index inside each palette whatever the adapter returns. A
            // graphics mode other than 5 or 6 gets mode 4's colours.
            const Rgb colour = video.mode() == 6   ? Mode6Palette[value & 1]
                               : video.mode() == 5 ? Mode5Palette[value & 3]
                                                   : Mode4Palette[value & 3];
            screen.pixels[static_cast<std::size_t>(row) * screen.width + column] = colour;
        }
    }
    return screen;
}

Picture CaptureText(const sim::VideoAdapter& video) {
    const int columns = video.columns();
    Picture screen = Blank(columns * CellSize, sim::VideoAdapter::TextRows * CellSize);
    const bool monochrome = video.adapter() == sim::Adapter::Monochrome;
    for (int row = 0; row < sim::VideoAdapter::TextRows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const uint8_t character = video.textCell(video.activePage(), row, column, 0);
            const uint8_t attribute = video.textCell(video.activePage(), row, column, 1);
            const CellColours colours = monochrome ? MonochromeCell(attribute) : ColourCell(attribute);
            for (int y = 0; y < CellSize; ++y) {
                for (int x = 0; x < CellSize; ++x) {
                    const bool set = sim::Font8x8::isSet(character, x, y);
                    // Rows of pixels run across the whole screen, not cell by cell. With cells of
                    // 8 and 80 columns, row 1, column 2, y 4, x 3 is (8 + 4) * 640 + 16 + 3 =
                    // 7699.
                    const std::size_t index =
                        static_cast<std::size_t>(row * CellSize + y) * screen.width + column * CellSize + x;
                    screen.pixels[index] = set ? colours.foreground : colours.background;
                }
            }
        }
    }
    return screen;
}

}  // namespace

Picture CaptureScreen(const sim::VideoAdapter& video) {
    return video.isGraphicsMode() ? CaptureGraphics(video) : CaptureText(video);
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
