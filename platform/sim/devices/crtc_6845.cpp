// The 6845's registers are of different widths; the bits a register lacks
// are not kept. Of the 18, only the cursor address (0Eh, 0Fh) and the light
// pen address (10h, 11h) can be read back on the Motorola part; the start
// address (0Ch, 0Dh) became readable only on later second sources.
#include "crtc_6845.h"

namespace sim {

namespace {

constexpr std::array<uint8_t, Crtc6845::RegisterCount> WrittenBits{
    0xFF, 0xFF, 0xFF, 0x0F,  // horizontal total, displayed, sync position, sync width
    0x7F, 0x1F, 0x7F, 0x7F,  // vertical total, adjust, displayed, sync position
    0x03, 0x1F, 0x7F, 0x1F,  // interlace, maximum scan line, cursor start and end
    0x3F, 0xFF, 0x3F, 0xFF,  // start address, cursor address
    0x00, 0x00,              // light pen: read only
};

}  // namespace

void Crtc6845::write(uint8_t value) {
    if (index_ >= RegisterCount) return;
    registers_[index_] = static_cast<uint8_t>(value & WrittenBits[index_]);
}

std::optional<uint8_t> Crtc6845::read() const {
    if (index_ >= CursorAddressHigh && index_ <= LightPenLow) return registers_[index_];
    return std::nullopt;
}

}  // namespace sim
