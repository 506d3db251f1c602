// int 10h functions 00h-03h, 05h-0Fh and 13h; 04h (the light pen) finds
// none, and the EGA's and VGA's functions change nothing.
#include "platform/sim/firmware/video_services.h"

#include <algorithm>

#include "platform/firmware.h"
#include "platform/sim/font8x8.h"

namespace sim {

namespace {

constexpr uint8_t CursorShapeStart = 0x0A;  // CRTC registers
constexpr uint8_t CursorShapeEnd = 0x0B;
constexpr uint8_t StartAddressHigh = 0x0C;
constexpr uint8_t StartAddressLow = 0x0D;
constexpr uint8_t CursorAddressHigh = 0x0E;
constexpr uint8_t CursorAddressLow = 0x0F;
constexpr uint16_t ModeRegisterOffset = 4;  // from the CRTC's index port: 3D8h, 3B8h
constexpr uint16_t PaletteRegisterOffset = 5;

constexpr uint8_t SetCursorShape = 0x01;
constexpr uint8_t SetCursor = 0x02;
constexpr uint8_t ReadLightPen = 0x04;
constexpr uint8_t SelectPage = 0x05;
constexpr uint8_t ScrollUp = 0x06;
constexpr uint8_t ScrollDown = 0x07;
constexpr uint8_t ReadCharacter = 0x08;
constexpr uint8_t WriteCharacterAndAttribute = 0x09;
constexpr uint8_t WriteCharacter = 0x0A;
constexpr uint8_t SetPalette = 0x0B;
constexpr uint8_t TeletypeOutput = 0x0E;
constexpr uint8_t WriteString = 0x13;

constexpr uint8_t PaletteColourBits = 0x1F;  // background, border, intensity
constexpr uint8_t PaletteSelectBit = 0x20;

constexpr uint8_t BellCharacter = 0x07;
constexpr int CharacterByte = 0;
constexpr int AttributeByte = 1;
constexpr int CellRows = Font8x8::Size;
// The glyphs that reading a character in a graphics mode can find: the ROM's
// first 128, as on the IBM PC.
constexpr int ReadableGlyphs = 128;

}  // namespace

void VideoServices::call(pc::Registers& regs, const CallExtras& extras) {
    lastCallRefused_ = false;
    switch (regs.ah()) {
        case pc::VideoSetMode: setMode(regs); break;
        case SetCursorShape: setCursorShape(regs); break;
        case SetCursor: setCursor(regs); break;
        case pc::VideoReadCursor: readCursor(regs); break;
        case ReadLightPen: regs.setAh(0); break;  // not triggered
        case SelectPage: selectPage(regs.al()); break;
        case ScrollUp: scroll(regs, true); break;
        case ScrollDown: scroll(regs, false); break;
        case ReadCharacter: readCharacter(regs); break;
        case WriteCharacterAndAttribute: writeCharacters(regs, true); break;
        case WriteCharacter: writeCharacters(regs, false); break;
        case SetPalette: setPalette(regs); break;
        case pc::VideoWritePixel: video_.writePixel(regs.cx, regs.dx, regs.al()); break;
        case pc::VideoReadPixel: regs.setAl(video_.readPixel(regs.cx, regs.dx)); break;
        case TeletypeOutput: teletype(regs.al(), regs.bl()); break;
        case pc::VideoGetState: getState(regs); break;
        case WriteString: writeString(regs, extras); break;
        default: break;
    }
}

void VideoServices::teletype(uint8_t character, std::optional<uint8_t> colour) {
    if (character == BellCharacter) {
        bell_();
        return;
    }
    teletype_.write(character, colour);
    writeCursorAddress();
}

void VideoServices::setMode(pc::Registers& regs) {
    if (video_.setMode(regs.al())) {
        programRegisters();
        return;
    }
    refusedMode_ = regs.al() & ~VideoAdapter::KeepMemoryBit;
    lastCallRefused_ = true;
}

void VideoServices::programRegisters() {
    const BiosDataArea& area = video_.dataArea();
    const uint16_t crtc = area.word(bda::CrtcPort);
    out_(static_cast<uint16_t>(crtc + ModeRegisterOffset), area.byte(bda::ModeRegister));
    if (video_.adapter() == Adapter::Colour) {
        out_(static_cast<uint16_t>(crtc + PaletteRegisterOffset), area.byte(bda::PaletteRegister));
    }
    const CursorShape shape = video_.cursorShape();
    writeCrtc(CursorShapeStart, shape.start);
    writeCrtc(CursorShapeEnd, shape.stop);
    const uint16_t start = area.word(bda::VideoPageStart) / 2;
    writeCrtc(StartAddressHigh, static_cast<uint8_t>(start >> 8));
    writeCrtc(StartAddressLow, static_cast<uint8_t>(start & 0xFF));
    writeCursorAddress();
}

void VideoServices::writeCrtc(uint8_t index, uint8_t value) {
    const uint16_t crtc = video_.dataArea().word(bda::CrtcPort);
    out_(crtc, index);
    out_(static_cast<uint16_t>(crtc + 1), value);
}

// The CRTC shows the active page's cursor, counted in cells from the start
// of video memory.
void VideoServices::writeCursorAddress() {
    const CursorPosition at = video_.cursor(video_.activePage());
    const auto address = static_cast<uint16_t>(video_.dataArea().word(bda::VideoPageStart) / 2 +
                                               at.row * video_.columns() + at.column);
    writeCrtc(CursorAddressHigh, static_cast<uint8_t>(address >> 8));
    writeCrtc(CursorAddressLow, static_cast<uint8_t>(address & 0xFF));
}

void VideoServices::setCursorShape(const pc::Registers& regs) {
    video_.setCursorShape({regs.ch(), regs.cl()});
    writeCrtc(CursorShapeStart, regs.ch());
    writeCrtc(CursorShapeEnd, regs.cl());
}

void VideoServices::setCursor(const pc::Registers& regs) {
    video_.setCursor(regs.bh(), {regs.dh(), regs.dl()});
    if (regs.bh() % VideoAdapter::PageCount == video_.activePage()) writeCursorAddress();
}

void VideoServices::readCursor(pc::Registers& regs) const {
    const CursorPosition position = video_.cursor(regs.bh());
    const CursorShape shape = video_.cursorShape();
    regs.setDh(position.row);
    regs.setDl(position.column);
    regs.setCh(shape.start);
    regs.setCl(shape.stop);
}

// Text modes have 8 pages of 40 columns or 4 of 80 in the colour adapter's
// 16 KB, the monochrome adapter one; graphics modes one.
uint8_t VideoServices::pagesOfMode() const {
    if (video_.isGraphicsMode() || video_.adapter() == Adapter::Monochrome) return 1;
    return static_cast<uint8_t>(
        std::min<int>(VideoAdapter::PageCount, VideoAdapter::ColourMemoryBytes / video_.pageBytes()));
}

void VideoServices::selectPage(uint8_t page) {
    if (page >= pagesOfMode()) return;
    video_.setActivePage(page);
    const uint16_t start = video_.dataArea().word(bda::VideoPageStart) / 2;
    writeCrtc(StartAddressHigh, static_cast<uint8_t>(start >> 8));
    writeCrtc(StartAddressLow, static_cast<uint8_t>(start & 0xFF));
    writeCursorAddress();
}

uint8_t VideoServices::textPage(uint8_t page) const { return video_.isGraphicsMode() ? 0 : page; }

// A window from CH,CL to DH,DL (cut at the screen's edge), moved AL lines
// (0: the whole window blanked) with BH for the new lines.
void VideoServices::scroll(const pc::Registers& regs, bool up) {
    if (video_.isGraphicsMode()) {
        scrollGraphics(regs, up);
    } else {
        scrollText(regs, up);
    }
}

namespace {

struct Window {
    int top, left, bottom, right, lines;
};

std::optional<Window> WindowOf(const pc::Registers& regs, int rows, int columns) {
    Window window{regs.ch(), regs.cl(), std::min<int>(regs.dh(), rows - 1), std::min<int>(regs.dl(), columns - 1),
                  regs.al()};
    if (window.top > window.bottom || window.left > window.right) return std::nullopt;
    const int height = window.bottom - window.top + 1;
    if (window.lines == 0 || window.lines > height) window.lines = height;
    return window;
}

// The rows of the window from the destination's side: each row takes the
// one `lines` away, or is blanked where there is none.
template <typename Move, typename Blank>
void ScrollRows(const Window& window, bool up, Move move, Blank blank) {
    const int height = window.bottom - window.top + 1;
    for (int i = 0; i < height; ++i) {
        const int row = up ? window.top + i : window.bottom - i;
        const int source = up ? row + window.lines : row - window.lines;
        if (i < height - window.lines) {
            move(row, source);
        } else {
            blank(row);
        }
    }
}

}  // namespace

void VideoServices::scrollText(const pc::Registers& regs, bool up) {
    const auto window = WindowOf(regs, VideoAdapter::TextRows, video_.columns());
    if (!window) return;
    const uint8_t page = video_.activePage();
    ScrollRows(
        *window, up,
        [&](int row, int source) {
            for (int column = window->left; column <= window->right; ++column) {
                for (int byte : {CharacterByte, AttributeByte}) {
                    video_.textCell(page, row, column, byte) = video_.textCell(page, source, column, byte);
                }
            }
        },
        [&](int row) {
            for (int column = window->left; column <= window->right; ++column) {
                video_.textCell(page, row, column, CharacterByte) = VideoAdapter::BlankCharacter;
                video_.textCell(page, row, column, AttributeByte) = regs.bh();
            }
        });
}

// In graphics modes a character row is 8 scan lines, a character column 8
// points; new lines are filled with BH's colour.
void VideoServices::scrollGraphics(const pc::Registers& regs, bool up) {
    const int columns = video_.pixelsPerRow() / Font8x8::Size;
    const auto window = WindowOf(regs, VideoAdapter::GraphicsRows / CellRows, columns);
    if (!window) return;
    const auto points = [&](const auto& each) {
        for (int column = window->left * Font8x8::Size; column < (window->right + 1) * Font8x8::Size; ++column) {
            each(static_cast<uint16_t>(column));
        }
    };
    ScrollRows(
        *window, up,
        [&](int row, int source) {
            for (int line = 0; line < CellRows; ++line) {
                points([&](uint16_t column) {
                    const uint8_t value = video_.readPixel(column, static_cast<uint16_t>(source * CellRows + line));
                    video_.writePixel(column, static_cast<uint16_t>(row * CellRows + line), value);
                });
            }
        },
        [&](int row) {
            for (int line = 0; line < CellRows; ++line) {
                points([&](uint16_t column) {
                    video_.writePixel(column, static_cast<uint16_t>(row * CellRows + line), regs.bh() & 0x7F);
                });
            }
        });
}

// In a graphics mode the character is found by its glyph, as the IBM BIOS
// does (0 when none matches); AH is then 0.
void VideoServices::readCharacter(pc::Registers& regs) const {
    const CursorPosition at = video_.cursor(textPage(regs.bh()));
    if (!video_.isGraphicsMode()) {
        regs.setAl(video_.textCell(regs.bh(), at.row, at.column, CharacterByte));
        regs.setAh(video_.textCell(regs.bh(), at.row, at.column, AttributeByte));
        return;
    }
    const auto matches = [&](int character) {
        for (int row = 0; row < CellRows; ++row) {
            for (int column = 0; column < Font8x8::Size; ++column) {
                const bool set = video_.readPixel(static_cast<uint16_t>(at.column * Font8x8::Size + column),
                                                  static_cast<uint16_t>(at.row * CellRows + row)) != 0;
                if (set != Font8x8::isSet(static_cast<uint8_t>(character), column, row)) return false;
            }
        }
        return true;
    };
    regs.ax = 0;
    for (int character = 0; character < ReadableGlyphs; ++character) {
        if (matches(character)) {
            regs.setAl(static_cast<uint8_t>(character));
            return;
        }
    }
}

// CX copies from the cursor on, which stays where it is; in text modes they
// go on into the following rows as far as the page goes.
void VideoServices::writeCharacters(const pc::Registers& regs, bool withAttribute) {
    const uint8_t page = textPage(regs.bh());
    const CursorPosition at = video_.cursor(page);
    const int columns = video_.isGraphicsMode() ? video_.pixelsPerRow() / Font8x8::Size : video_.columns();
    const int rows = video_.isGraphicsMode() ? VideoAdapter::GraphicsRows / CellRows : VideoAdapter::TextRows;
    int cell = at.row * columns + at.column;
    const int end = std::min(cell + int{regs.cx}, rows * columns);
    for (; cell < end; ++cell) {
        const int row = cell / columns;
        const int column = cell % columns;
        if (video_.isGraphicsMode()) {
            const uint8_t colour = regs.bl();
            for (int line = 0; line < CellRows; ++line) {
                for (int point = 0; point < Font8x8::Size; ++point) {
                    const bool set = Font8x8::isSet(regs.al(), point, line);
                    video_.writePixel(static_cast<uint16_t>(column * Font8x8::Size + point),
                                      static_cast<uint16_t>(row * CellRows + line),
                                      set ? colour : static_cast<uint8_t>(colour & 0x80));
                }
            }
            continue;
        }
        video_.textCell(page, row, column, CharacterByte) = regs.al();
        if (withAttribute) video_.textCell(page, row, column, AttributeByte) = regs.bl();
    }
}

// BH 0: the background (graphics) or border (text) colour and intensity
// from BL's bits 0-4; BH 1: the mode-4 palette from BL's bit 0.
void VideoServices::setPalette(const pc::Registers& regs) {
    BiosDataArea& area = video_.dataArea();
    uint8_t palette = area.byte(bda::PaletteRegister);
    if (regs.bh() == 0) {
        palette = static_cast<uint8_t>((palette & ~PaletteColourBits) | (regs.bl() & PaletteColourBits));
    } else if (regs.bh() == 1) {
        palette = static_cast<uint8_t>((palette & ~PaletteSelectBit) | (regs.bl() & 1 ? PaletteSelectBit : 0));
    } else {
        return;
    }
    area.setByte(bda::PaletteRegister, palette);
    if (video_.adapter() == Adapter::Colour) {
        out_(static_cast<uint16_t>(area.word(bda::CrtcPort) + PaletteRegisterOffset), palette);
    }
}

// AL bit 0: the cursor moves on with the string; bit 1: the string holds a
// character and an attribute each (AL 4 and up, or CX 0, do nothing). Written as
// by the teletype from DH,DL on page BH, with that page's cursor, BL the
// attribute when the string has none; the CRTC's cursor follows only when
// BH is the active page.
void VideoServices::writeString(const pc::Registers& regs, const CallExtras& extras) {
    constexpr uint8_t HighestStringMode = 3;
    if (regs.al() > HighestStringMode || regs.cx == 0) return;
    const bool moveCursor = (regs.al() & 1) != 0;
    const bool withAttributes = (regs.al() & 2) != 0;
    const uint8_t page = textPage(regs.bh());
    const CursorPosition before = video_.cursor(page);
    video_.setCursor(page, {regs.dh(), regs.dl()});
    uint16_t offset = extras.bp;
    const auto next = [&]() {
        const uint32_t address = (uint32_t{extras.es} << 4) + offset;
        offset = static_cast<uint16_t>(offset + 1);
        return address < memory_.size() ? memory_[address] : uint8_t{0xFF};
    };
    for (uint16_t i = 0; i < regs.cx; ++i) {
        const uint8_t character = next();
        const uint8_t attribute = withAttributes ? next() : regs.bl();
        teletype_.write(character, attribute, true, page);
    }
    if (!moveCursor) video_.setCursor(page, before);
    if (page == video_.activePage()) writeCursorAddress();
}

void VideoServices::getState(pc::Registers& regs) const {
    regs.setAl(video_.reportedMode());
    regs.setAh(video_.columns());
    regs.setBh(video_.activePage());
}

}  // namespace sim
