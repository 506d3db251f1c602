// The video firmware's teletype, through which DOS's console output reaches
// the screen on a PC: each character is drawn at the active page's cursor,
// which then moves on, wrapping at the last column and scrolling at the
// bottom. It works on the adapter alone, so it leaves no trace and changes
// no register the program sees.
#pragma once

#include <cstdint>
#include <optional>

#include "video_adapter.h"

namespace sim {

class Teletype {
public:
    static constexpr int Rows = VideoAdapter::TextRows;

    explicit Teletype(VideoAdapter& video) : video_(video) {}

    // colour, when given: the glyph's colour in graphics modes (int 10h
    // 0Eh's BL) and, with setsAttribute, the cell's attribute in text modes
    // (int 10h 13h's). Written on the active page, or in a text mode on
    // onPage with that page's cursor (int 10h 13h's BH).
    void write(uint8_t character, std::optional<uint8_t> colour = std::nullopt, bool setsAttribute = false,
               std::optional<uint8_t> onPage = std::nullopt);

private:
    void advanceRow(CursorPosition& cursor);
    void draw(uint8_t character, CursorPosition at, std::optional<uint8_t> colour, bool setsAttribute);
    void drawGlyph(uint8_t character, CursorPosition at, uint8_t colour);
    void scrollUp();
    void scrollTextUp(uint8_t page, uint8_t blankAttribute);
    void scrollGraphicsUp();
    uint8_t page() const { return page_; }

    VideoAdapter& video_;
    uint8_t page_ = 0;  // the page of the character being written
};

}  // namespace sim
