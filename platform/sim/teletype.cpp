// Teletype output as the PC firmware does it: control characters move the
// cursor, anything else is drawn; text modes store the character and keep
// the cell's attribute, graphics modes draw the glyph into video memory.
#include "teletype.h"

#include "font8x8.h"

namespace sim {

namespace {

constexpr uint8_t Bell = 0x07;
constexpr uint8_t Backspace = 0x08;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t CarriageReturn = 0x0D;

constexpr int CharacterByte = 0;
constexpr int AttributeByte = 1;

// Glyphs are drawn in the brightest colour: 3 (white) with four colours,
// 1 with two.
uint8_t ForegroundColour(const VideoAdapter& video) { return video.bitsPerPixel() == 2 ? 3 : 1; }

}  // namespace

void Teletype::write(uint8_t character, std::optional<uint8_t> colour, bool setsAttribute,
                     std::optional<uint8_t> onPage) {
    // Graphics modes have a single page; in text modes the active one is
    // written unless another is asked for.
    page_ = video_.isGraphicsMode() ? 0 : onPage.value_or(video_.activePage());
    CursorPosition cursor = video_.cursor(page());
    switch (character) {
        case Bell:
            // Rung by the video services (they sound the speaker); it
            // draws nothing and moves nothing.
            return;
        case Backspace:
            if (cursor.column > 0) --cursor.column;
            break;
        case LineFeed:
            advanceRow(cursor);
            break;
        case CarriageReturn:
            cursor.column = 0;
            break;
        default:
            draw(character, cursor, colour, setsAttribute);
            if (++cursor.column >= video_.columns()) {
                cursor.column = 0;
                advanceRow(cursor);
            }
            break;
    }
    video_.setCursor(page(), cursor);
}

void Teletype::advanceRow(CursorPosition& cursor) {
    if (cursor.row + 1 < Rows) {
        ++cursor.row;
    } else {
        scrollUp();
    }
}

void Teletype::draw(uint8_t character, CursorPosition at, std::optional<uint8_t> colour, bool setsAttribute) {
    if (video_.isGraphicsMode()) {
        drawGlyph(character, at, colour.value_or(ForegroundColour(video_)));
    } else {
        video_.textCell(page(), at.row, at.column, CharacterByte) = character;
        if (colour && setsAttribute) video_.textCell(page(), at.row, at.column, AttributeByte) = *colour;
    }
}

// The whole 8 x 8 cell is replaced, background included, as the firmware
// does; with bit 7 of the colour set the glyph is combined by exclusive or.
void Teletype::drawGlyph(uint8_t character, CursorPosition at, uint8_t colour) {
    const uint8_t background = colour & 0x80;
    for (int row = 0; row < Font8x8::Size; ++row) {
        for (int column = 0; column < Font8x8::Size; ++column) {
            const uint8_t value = Font8x8::isSet(character, column, row) ? colour : background;
            video_.writePixel(static_cast<int16_t>(at.column * Font8x8::Size + column),
                              static_cast<int16_t>(at.row * Font8x8::Size + row), value);
        }
    }
}

void Teletype::scrollUp() {
    if (video_.isGraphicsMode()) {
        scrollGraphicsUp();
        return;
    }
    // The new bottom line takes the attribute found at the cursor.
    const CursorPosition cursor = video_.cursor(page());
    const uint8_t attribute = video_.textCell(page(), cursor.row, cursor.column, AttributeByte);
    scrollTextUp(page(), attribute);
}

void Teletype::scrollTextUp(uint8_t textPage, uint8_t blankAttribute) {
    const int columns = video_.columns();
    for (int row = 1; row < Rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            for (int byte : {CharacterByte, AttributeByte}) {
                video_.textCell(textPage, row - 1, column, byte) = video_.textCell(textPage, row, column, byte);
            }
        }
    }
    for (int column = 0; column < columns; ++column) {
        video_.textCell(textPage, Rows - 1, column, CharacterByte) = VideoAdapter::BlankCharacter;
        video_.textCell(textPage, Rows - 1, column, AttributeByte) = blankAttribute;
    }
}

void Teletype::scrollGraphicsUp() {
    const int width = video_.pixelsPerRow();
    const int lastRow = VideoAdapter::GraphicsRows - 1;
    for (int row = 0; row <= lastRow; ++row) {
        const int source = row + Font8x8::Size;
        for (int column = 0; column < width; ++column) {
            const uint8_t value = source <= lastRow
                                      ? video_.readPixel(static_cast<int16_t>(column), static_cast<int16_t>(source))
                                      : 0;
            video_.writePixel(static_cast<int16_t>(column), static_cast<int16_t>(row), value);
        }
    }
}

}  // namespace sim
