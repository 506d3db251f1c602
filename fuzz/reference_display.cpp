// The reference display: the mode rules, and video memory laid out as the
// colour adapter's. In modes 4 and 5, 320 x 200 points of 2 bits: even rows
// in the first 8 KB, odd rows in the second, 80 bytes a row, the leftmost
// point in the highest bits of its byte. Mode 6: 640 x 200 points of 1 bit.
// The firmware finds a point's byte by that arithmetic alone, in 16 bits and
// for any column and row, and the adapter repeats its 16 KB beyond them.
#include "reference.h"

namespace fuzz::reference {

namespace {

constexpr uint8_t MonochromeMode = 7;
constexpr uint8_t HighestColourMode = 6;
constexpr int OddRowBank = 0x2000;
constexpr int BytesPerRow = 80;
constexpr uint8_t XorBit = 0x80;
constexpr uint8_t KeepMemoryBit = 0x80;  // in a mode number: keep video memory
constexpr unsigned RegisterValues = 65536;
constexpr uint8_t BlankCharacter = 0x20;
constexpr uint8_t NormalAttribute = 0x07;

// Bit 7 of a mode number (keep video memory, to a PC's firmware) leaves the
// columns of the mode; modes 0, 1, 4 and 5 have 40, every other one 80.
uint8_t ColumnsOf(uint8_t mode) {
    switch (mode % 128) {
        case 0: case 1: case 4: case 5: return 40;
        default: return 80;
    }
}

struct Location {
    std::size_t offset;
    int shift;
    uint8_t mask;
};

Location Locate(int bitsPerPoint, Word column, Word row) {
    const unsigned c = Bits16(column);
    const unsigned r = Bits16(row);
    const unsigned pointsPerByte = 8u / static_cast<unsigned>(bitsPerPoint);
    const unsigned sum = (r / 2) * BytesPerRow + c / pointsPerByte + (r % 2) * OddRowBank;
    const int shift = static_cast<int>(pointsPerByte - 1 - c % pointsPerByte) * bitsPerPoint;
    return {sum % RegisterValues % Display::MemoryBytes, shift, static_cast<uint8_t>((1 << bitsPerPoint) - 1)};
}

// A text screen of blanks in the normal attribute, as a mode set leaves it.
Display::Memory BlankText() {
    Display::Memory text;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        text[i] = BlankCharacter;
        text[i + 1] = NormalAttribute;
    }
    return text;
}

}  // namespace

Display::Display(sim::Adapter adapter, std::optional<uint8_t> startMode)
    : monochrome_(adapter == sim::Adapter::Monochrome),
      mode_(startMode.value_or(monochrome_ ? MonochromeMode : 3)),
      columns_(ColumnsOf(mode_)) {
    if (!startMode) memory_ = BlankText();
}

void Display::setMode(uint8_t request) {
    uint8_t mode = request % 128;
    if (monochrome_) {
        mode = MonochromeMode;
    } else if (mode > HighestColourMode) {
        return;
    }
    mode_ = mode;
    keptMemory_ = (request & KeepMemoryBit) != 0;
    columns_ = ColumnsOf(mode);
    if (keptMemory_) return;
    if (bitsPerPoint() != 0) {
        memory_.fill(0);
        return;
    }
    static const Memory blank = BlankText();
    memory_ = blank;
}

Display::CursorShape Display::cursorShape() const {
    return monochrome_ ? CursorShape{11, 12} : CursorShape{6, 7};
}

int Display::bitsPerPoint() const {
    if (monochrome_) return 0;
    if (mode_ == 4 || mode_ == 5) return 2;
    if (mode_ == 6) return 1;
    return 0;
}

void Display::writePixel(Word column, Word row, uint8_t colour) {
    if (bitsPerPoint() == 0) return;
    const Location at = Locate(bitsPerPoint(), column, row);
    const uint8_t given = static_cast<uint8_t>(colour & at.mask);
    const uint8_t point = (colour & XorBit) ? static_cast<uint8_t>(readPixel(column, row) ^ given) : given;
    uint8_t& cell = memory_[at.offset];
    cell = static_cast<uint8_t>((cell & ~(at.mask << at.shift)) | (point << at.shift));
}

uint8_t Display::readPixel(Word column, Word row) const {
    if (bitsPerPoint() == 0) return 0;
    const Location at = Locate(bitsPerPoint(), column, row);
    return static_cast<uint8_t>((memory_[at.offset] >> at.shift) & at.mask);
}

}  // namespace fuzz::reference
