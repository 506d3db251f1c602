// Port decoding of the colour and monochrome adapters, and their status
// registers computed from where the beam is.
#include "display_ports.h"

#include "beam_timing.h"

namespace sim {

namespace {

constexpr uint16_t ColourCrtcPorts = 0x3D0;      // 3D0h-3D7h
constexpr uint16_t MonochromeCrtcPorts = 0x3B0;  // 3B0h-3B7h
constexpr uint16_t CrtcPortCount = 8;
// Even ports reach the index register and odd ones the data register, so the pair repeats four
// times across the eight ports: 3D0h selects just as 3D4h does.
constexpr uint16_t CrtcDataBit = 0x01;

}  // namespace

bool DisplayPorts::isCrtcPort(uint16_t port) const {
    const uint16_t first = adapter_ == Adapter::Colour ? ColourCrtcPorts : MonochromeCrtcPorts;
    return port >= first && port < first + CrtcPortCount;
}

// An empty result means that no register answers a read of this port; only the status port depends
// on the time.
std::optional<uint8_t> DisplayPorts::in(uint16_t port, uint64_t microseconds) const {
    if (isCrtcPort(port)) {
        if (!(port & CrtcDataBit)) return std::nullopt;  // the index is written only
        // A register that cannot be read back still answers, with 0, unlike a port that nothing
        // drives.
        return registers_.crtc.read().value_or(0);
    }
    const uint16_t statusPort = adapter_ == Adapter::Colour ? ColourStatusPort : MonochromeStatusPort;
    if (port == statusPort) return status(microseconds);
    return std::nullopt;
}

bool DisplayPorts::out(uint16_t port, uint8_t value) {
    if (isCrtcPort(port)) {
        if (port & CrtcDataBit) {
            registers_.crtc.write(value);
        } else {
            registers_.crtc.select(value);
        }
        return true;
    }
    if (adapter_ == Adapter::Colour) {
        if (port == ColourModeControlPort) registers_.modeControl = static_cast<uint8_t>(value & 0x3F);
        if (port == ColourSelectPort) registers_.colourSelect = static_cast<uint8_t>(value & 0x3F);
        // False tells the caller that the adapter took nothing, as for a write to the status port.
        return port == ColourModeControlPort || port == ColourSelectPort;
    }
    if (port != MonochromeModeControlPort) return false;
    registers_.modeControl = static_cast<uint8_t>(value & (ModeEightyColumns | ModeVideoEnabled | ModeBlink));
    return true;
}

uint8_t DisplayPorts::status(uint64_t microseconds) const {
    const BeamTiming& timing = adapter_ == Adapter::Colour ? ColourBeam : MonochromeBeam;
    const BeamPosition beam = BeamAt(timing, microseconds);
    uint8_t value = StatusUndriven;
    if (!InDisplayedArea(timing, beam)) value |= StatusNotDisplaying;
    if (adapter_ == Adapter::Colour) {
        value |= StatusLightPenSwitchOpen;
        if (InVerticalSync(timing, beam)) value |= StatusVerticalSync;
    }
    return value;
}

}  // namespace sim
