// Mode switching and point storage of the colour and monochrome adapters.
#include "video_adapter.h"

#include <algorithm>

namespace sim {

namespace {

constexpr uint8_t MonochromeTextMode = 7;
constexpr uint8_t HighestColourMode = 6;
constexpr uint8_t NormalAttribute = 0x07;
constexpr uint8_t XorColourBit = 0x80;

constexpr CursorShape ColourCursor{6, 7};
constexpr CursorShape MonochromeCursor{11, 12};
constexpr uint8_t ColourTextMode = 3;

// The mode the hardware is in at power-on, as the BIOS leaves it.
uint8_t StartMode(Adapter adapter, uint8_t initialMode) {
    if (adapter == Adapter::Monochrome) return MonochromeTextMode;
    const uint8_t mode = initialMode & ~VideoAdapter::KeepMemoryBit;
    return mode <= HighestColourMode ? mode : ColourTextMode;
}

constexpr uint16_t ColourCrtcPort = 0x3D4;
constexpr uint16_t MonochromeCrtcPort = 0x3B4;
// The colour-select register as the firmware sets it: 30h, or 3Fh in mode 6.
constexpr uint8_t DefaultPalette = 0x30;
constexpr uint8_t HighResolutionPalette = 0x3F;

// The mode-control register (3D8h; 3B8h for mode 7) of each mode, as the
// IBM BIOS writes it: text or graphics, 80 columns, colour burst off for
// the black-and-white modes 0, 2 and 5, video on, blink.
uint8_t ModeRegisterOf(uint8_t mode) {
    constexpr uint8_t table[] = {0x2C, 0x28, 0x2D, 0x29, 0x2A, 0x2E, 0x1E, 0x29};
    return mode < sizeof table ? table[mode] : 0x29;
}

}  // namespace

VideoAdapter::VideoAdapter(Adapter adapter, uint8_t initialMode)
    : VideoAdapter(adapter, initialMode, BiosDataArea(std::span<uint8_t>())) {}

VideoAdapter::VideoAdapter(Adapter adapter, uint8_t initialMode, BiosDataArea area)
    : adapter_(adapter), area_(area), registers_(BiosDisplayRegisters(adapter, StartMode(adapter, initialMode))) {
    setModeState(initialMode);
    area_->setByte(bda::VideoMode, initialMode);
    clearScreen(registers_.modeControl & ModeGraphics);
}

// What a mode set leaves in the data area: every page's cursor at 0,0, page
// 0 shown from the start of memory, the shape of the adapter's cursor, and
// copies of the mode and colour registers as the firmware wrote them.
void VideoAdapter::setModeState(uint8_t mode) {
    area_->setByte(bda::VideoMode, mode);
    area_->setWord(bda::VideoColumns, columnsOfMode(mode));
    area_->setWord(bda::VideoPageSize, pageBytes());
    area_->setWord(bda::VideoPageStart, 0);
    for (uint8_t page = 0; page < PageCount; ++page) setCursor(page, CursorPosition{});
    setCursorShape(adapter_ == Adapter::Colour ? ColourCursor : MonochromeCursor);
    area_->setByte(bda::ActivePage, 0);
    area_->setWord(bda::CrtcPort, adapter_ == Adapter::Colour ? ColourCrtcPort : MonochromeCrtcPort);
    area_->setByte(bda::ModeRegister, ModeRegisterOf(mode));
    area_->setByte(bda::PaletteRegister, mode == HighestColourMode ? HighResolutionPalette : DefaultPalette);
}

CursorPosition VideoAdapter::cursor(uint8_t page) const {
    const auto at = static_cast<uint16_t>(bda::CursorPositions + 2 * (page % PageCount));
    return {area_->byte(static_cast<uint16_t>(at + 1)), area_->byte(at)};
}

void VideoAdapter::setCursor(uint8_t page, CursorPosition position) {
    const auto at = static_cast<uint16_t>(bda::CursorPositions + 2 * (page % PageCount));
    area_->setByte(at, position.column);
    area_->setByte(static_cast<uint16_t>(at + 1), position.row);
}

void VideoAdapter::setCursorShape(CursorShape shape) {
    area_->setByte(bda::CursorStartLine, shape.start);
    area_->setByte(bda::CursorEndLine, shape.stop);
}

void VideoAdapter::setActivePage(uint8_t page) {
    area_->setByte(bda::ActivePage, page);
    area_->setWord(bda::VideoPageStart, static_cast<uint16_t>(page * pageBytes()));
}

uint16_t VideoAdapter::pageBytes() const {
    if (isGraphicsMode()) return ColourMemoryBytes;
    if (adapter_ == Adapter::Monochrome) return MonochromeMemoryBytes;
    return columns() == 40 ? TextPageBytes40 : TextPageBytes80;
}

uint8_t VideoAdapter::columnsOfMode(uint8_t mode) {
    switch (mode & 0x7F) {
        case 0: case 1: case 4: case 5: return 40;
        default: return 80;
    }
}

bool VideoAdapter::setMode(uint8_t request) {
    uint8_t mode = request & ~KeepMemoryBit;
    if (adapter_ == Adapter::Monochrome) {
        mode = MonochromeTextMode;
    } else if (mode > HighestColourMode) {
        return false;
    }
    keptMemory_ = (request & KeepMemoryBit) != 0;
    setModeState(mode);
    registers_ = BiosDisplayRegisters(adapter_, mode);
    if (!keptMemory_) clearScreen(isGraphicsMode());
    return true;
}

bool VideoAdapter::isGraphicsMode() const {
    return adapter_ == Adapter::Colour && mode() >= 4 && mode() <= 6;
}

int VideoAdapter::pixelsPerRow() const {
    if (!isGraphicsMode()) return 0;
    return mode() == 6 ? 640 : 320;
}

int VideoAdapter::bitsPerPixel() const {
    if (!isGraphicsMode()) return 0;
    return mode() == 6 ? 1 : 2;
}

void VideoAdapter::clearScreen(bool graphics) {
    if (graphics) {
        memory_.fill(0);
        return;
    }
    memory_[0] = BlankCharacter;
    memory_[1] = NormalAttribute;
    // Each copy doubles the blanked part: a dozen copies rather than 8,192
    // cells one at a time (which took the fuzzers' sanitized builds 40 us).
    for (std::size_t done = 2; done < memory_.size(); done *= 2) {
        std::copy_n(memory_.begin(), std::min(done, memory_.size() - done), memory_.begin() + done);
    }
}

// The IBM BIOS's arithmetic, with no bounds check: 80 bytes for every two
// rows, 2000h more for an odd row, and the column's byte within its row, in
// 16 bits. The adapter decodes the lower 14 bits of an offset in its 32 KB
// window; past it, from C0000h, no memory answers.
std::optional<std::size_t> VideoAdapter::pixelOffset(uint16_t column, uint16_t row) const {
    const int pixelsPerByte = 8 / bitsPerPixel();
    const auto offset =
        static_cast<uint16_t>((row >> 1) * BytesPerGraphicsRow + column / pixelsPerByte + (row & 1) * OddRowBank);
    if (offset >= ColourWindowBytes) return std::nullopt;
    return offset % memory_.size();
}

// The leftmost point of a byte is in its highest bits.
int VideoAdapter::pixelShift(uint16_t column) const {
    const int bits = bitsPerPixel();
    const int pixelsPerByte = 8 / bits;
    return (pixelsPerByte - 1 - column % pixelsPerByte) * bits;
}

void VideoAdapter::writePixel(uint16_t column, uint16_t row, uint8_t colour) {
    if (!isGraphicsMode()) return;
    const uint8_t valueMask = static_cast<uint8_t>((1 << bitsPerPixel()) - 1);
    const int shift = pixelShift(column);
    const auto offset = pixelOffset(column, row);
    if (!offset) return;
    uint8_t& cell = memory_[*offset];
    const uint8_t value = static_cast<uint8_t>((colour & valueMask) << shift);
    if (colour & XorColourBit) {
        cell = static_cast<uint8_t>(cell ^ value);
    } else {
        cell = static_cast<uint8_t>((cell & ~(valueMask << shift)) | value);
    }
}

uint8_t VideoAdapter::readPixel(uint16_t column, uint16_t row) const {
    if (!isGraphicsMode()) return 0;
    const uint8_t valueMask = static_cast<uint8_t>((1 << bitsPerPixel()) - 1);
    const auto offset = pixelOffset(column, row);
    const uint8_t byte = offset ? memory_[*offset] : UnansweredByte;
    return static_cast<uint8_t>((byte >> pixelShift(column)) & valueMask);
}

uint8_t& VideoAdapter::textCell(uint8_t page, int row, int column, int byte) {
    return memory_[textOffset(page, row, column, byte)];
}

uint8_t VideoAdapter::textCell(uint8_t page, int row, int column, int byte) const {
    return memory_[textOffset(page, row, column, byte)];
}

std::size_t VideoAdapter::textOffset(uint8_t page, int row, int column, int byte) const {
    const int pageBytes = adapter_ == Adapter::Monochrome ? MonochromeMemoryBytes
                          : columns() == 40                ? TextPageBytes40
                                                           : TextPageBytes80;
    const int pages = static_cast<int>(memory_.size()) / pageBytes;
    const int offset = (page % pages) * pageBytes + (row * columns() + column) * 2 + byte;
    return static_cast<std::size_t>(offset) % memory_.size();
}

}  // namespace sim
