// The video firmware's teletype, through which DOS's console output reaches
// the screen on a PC: each character is drawn at the active page's cursor,
// which then moves on, wrapping at the last column and scrolling at the
// bottom. It works on the adapter alone, so it leaves no trace and changes
// no register the program sees.
#pragma once

#include <cstdint>

#include "video_adapter.h"

namespace sim {

class Teletype {
public:
    static constexpr int Rows = VideoAdapter::TextRows;

    explicit Teletype(VideoAdapter& video) : video_(video) {}

    void write(uint8_t character);

private:
    void advanceRow(CursorPosition& cursor);
    void draw(uint8_t character, CursorPosition at);
    void drawGlyph(uint8_t character, CursorPosition at);
    void scrollUp();
    void scrollTextUp(uint8_t page, uint8_t blankAttribute);
    void scrollGraphicsUp();
    uint8_t page() const;

    VideoAdapter& video_;
};

}  // namespace sim
