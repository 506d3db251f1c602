// Why a run stopped, shown in its window: a bar under the screen's picture
// with the reason in the display's own 8 x 8 characters, as large as a
// 40-column screen's in that window, so that it reads at any scale. The
// --screen picture stays the PC's screen alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outputs/picture/screen_picture.h"

namespace tools {

struct StopBarLayout {
    static constexpr int Columns = 40;
    static constexpr Rgb Background{0xAA, 0x00, 0x00};  // the PC's red
    static constexpr Rgb Text{0xFF, 0xFF, 0xFF};        // bright white
};

// The text in lines of at most columns characters, broken at spaces where
// it can be; a character the font has no glyph for in ASCII becomes '?'.
std::vector<std::string> StopBarLines(std::string_view text, int columns);

// The picture with the bar under it: each point of a glyph width / 320
// pixels square (at least 1), half a character's room around the lines,
// which hold 39 characters of that size.
Picture WithStopBar(const Picture& picture, std::string_view text);

}  // namespace tools
