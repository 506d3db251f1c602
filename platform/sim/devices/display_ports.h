// The display adapter's ports, as the hardware answers them. The colour
// adapter decodes 3D0h-3DFh: the 6845's index at every even port of
// 3D0h-3D7h and its data at every odd one, mode control 3D8h and colour
// select 3D9h (written only), status 3DAh (read only). The monochrome
// adapter has the same at 3B0h-3B7h, 3B8h and 3BAh. A port the adapter does
// not answer is left to the bus.
#pragma once

#include <cstdint>
#include <optional>

#include "display_registers.h"

namespace sim {

constexpr uint16_t ColourCrtcIndexPort = 0x3D4;
constexpr uint16_t ColourCrtcDataPort = 0x3D5;
constexpr uint16_t ColourModeControlPort = 0x3D8;
constexpr uint16_t ColourSelectPort = 0x3D9;
constexpr uint16_t ColourStatusPort = 0x3DA;
constexpr uint16_t MonochromeCrtcIndexPort = 0x3B4;
constexpr uint16_t MonochromeCrtcDataPort = 0x3B5;
constexpr uint16_t MonochromeModeControlPort = 0x3B8;
constexpr uint16_t MonochromeStatusPort = 0x3BA;

// Status, colour adapter: bit 0 while the beam is outside the displayed
// dots (memory may be reached without snow), bit 3 during the vertical
// sync; bit 2 the light pen's switch (1: open), bit 1 its trigger. Bits
// 4-7 are not driven and read 1.
constexpr uint8_t StatusNotDisplaying = 0x01;
constexpr uint8_t StatusLightPenTrigger = 0x02;
constexpr uint8_t StatusLightPenSwitchOpen = 0x04;
constexpr uint8_t StatusVerticalSync = 0x08;
constexpr uint8_t StatusUndriven = 0xF0;
// Monochrome: bit 0 while the beam is outside the displayed dots, bit 3 the
// video signal itself (not modelled: it reads 0); bits 4-7 read 1.
constexpr uint8_t MonochromeStatusVideo = 0x08;

class DisplayPorts {
public:
    DisplayPorts(Adapter adapter, DisplayRegisters& registers) : adapter_(adapter), registers_(registers) {}

    // The byte the adapter puts on the bus at a moment of the virtual clock;
    // nullopt when it does not answer the port.
    std::optional<uint8_t> in(uint16_t port, uint64_t microseconds) const;
    // Whether the adapter took the byte.
    bool out(uint16_t port, uint8_t value);

private:
    bool isCrtcPort(uint16_t port) const;
    uint8_t status(uint64_t microseconds) const;

    Adapter adapter_;
    DisplayRegisters& registers_;
};

}  // namespace sim
