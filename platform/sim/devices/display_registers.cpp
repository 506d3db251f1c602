// The IBM PC BIOS's video parameter tables: one set of 6845 values for each
// kind of mode (40 and 80 columns of text, the graphics modes, the
// monochrome adapter), and a mode control value for each mode.
#include "display_registers.h"

#include <array>

namespace sim {

namespace {

using CrtcTable = std::array<uint8_t, 12>;  // registers 0 to 11

constexpr CrtcTable Text40{0x38, 0x28, 0x2D, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07, 0x06, 0x07};
constexpr CrtcTable Text80{0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07, 0x06, 0x07};
constexpr CrtcTable Graphics{0x38, 0x28, 0x2D, 0x0A, 0x7F, 0x06, 0x64, 0x70, 0x02, 0x01, 0x06, 0x07};
constexpr CrtcTable Monochrome{0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};

constexpr std::array<uint8_t, 8> ModeControl{0x2C, 0x28, 0x2D, 0x29, 0x2A, 0x2E, 0x1E, 0x29};

constexpr uint8_t MonochromeMode = 7;
constexpr uint8_t HighResolutionGraphicsMode = 6;
constexpr uint8_t ColourSelectAtModeSet = 0x30;
constexpr uint8_t ColourSelectAtModeSet6 = 0x3F;

const CrtcTable& TableOf(Adapter adapter, uint8_t mode) {
    if (adapter == Adapter::Monochrome) return Monochrome;
    switch (mode) {
        case 0: case 1: return Text40;
        case 2: case 3: return Text80;
        default: return Graphics;
    }
}

}  // namespace

DisplayRegisters BiosDisplayRegisters(Adapter adapter, uint8_t mode) {
    if (adapter == Adapter::Monochrome) mode = MonochromeMode;
    DisplayRegisters registers;
    const CrtcTable& table = TableOf(adapter, mode);
    for (std::size_t reg = 0; reg < table.size(); ++reg) {
        registers.crtc.program(static_cast<Crtc6845::Register>(reg), table[reg]);
    }
    // The mode set ends by putting the cursor at 0, 0, so the index is left at 0Fh.
    registers.crtc.program(Crtc6845::StartAddressHigh, 0);
    registers.crtc.program(Crtc6845::StartAddressLow, 0);
    registers.crtc.program(Crtc6845::CursorAddressHigh, 0);
    registers.crtc.program(Crtc6845::CursorAddressLow, 0);
    registers.modeControl = ModeControl[mode % ModeControl.size()];
    if (adapter == Adapter::Colour) {
        registers.colourSelect = mode == HighResolutionGraphicsMode ? ColourSelectAtModeSet6 : ColourSelectAtModeSet;
    }
    return registers;
}

}  // namespace sim
