// The registers of a display adapter, which decide what its monitor shows:
// the 6845's, the mode control register (3D8h colour, 3B8h monochrome) and
// the colour adapter's colour select register (3D9h).
#pragma once

#include <cstdint>

#include "crtc_6845.h"

namespace sim {

enum class Adapter { Colour, Monochrome };

// Mode control: the colour adapter has every bit; the monochrome one bits
// 0 (its high-resolution clock, always set), 3 and 5.
constexpr uint8_t ModeEightyColumns = 0x01;
constexpr uint8_t ModeGraphics = 0x02;
constexpr uint8_t ModeBlackAndWhite = 0x04;  // no colour burst; on an RGB monitor mode 4's third palette
constexpr uint8_t ModeVideoEnabled = 0x08;
constexpr uint8_t ModeHighResolutionGraphics = 0x10;  // 640 points of one bit
constexpr uint8_t ModeBlink = 0x20;                   // attribute bit 7 blinks, else it brightens the background

// Colour select: the border in text modes, the background (colour 0) at 320
// points, the foreground at 640; the intensity and the choice of mode 4's
// palette.
constexpr uint8_t ColourSelectColour = 0x0F;
constexpr uint8_t ColourSelectIntensity = 0x10;
constexpr uint8_t ColourSelectPalette = 0x20;  // cyan, magenta, white; clear: green, red, brown

struct DisplayRegisters {
    Crtc6845 crtc;
    uint8_t modeControl = 0;
    uint8_t colourSelect = 0;
    bool operator==(const DisplayRegisters&) const = default;
};

// The registers as the IBM BIOS's mode set leaves them for a mode the
// adapter has (0 to 6 on the colour adapter, 7 on the monochrome one):
// its 6845 table, the mode control value of the mode, colour select 30h
// (3Fh in mode 6), the start and cursor addresses 0.
DisplayRegisters BiosDisplayRegisters(Adapter adapter, uint8_t mode);

}  // namespace sim
