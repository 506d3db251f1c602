// The 8 x 8 character font the simulated adapter draws text with, taken at
// build time from a Debian console font.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

class Font8x8 {
public:
    static constexpr int GlyphCount = 256;
    static constexpr int Size = 8;
    static constexpr int Bytes = GlyphCount * Size;

    // Whether the point (column, row) of the glyph of character is set;
    // column 0 is the leftmost, row 0 the top.
    static bool isSet(uint8_t character, int column, int row) {
        const uint8_t bits = glyphs_[character * Size + (row & 7)];
        return (bits >> (7 - (column & 7))) & 1;
    }

private:
    static const std::array<uint8_t, Bytes> glyphs_;
};

}  // namespace sim
