// The Motorola 6845 CRT controller of the colour and monochrome adapters:
// an index register that selects one of its 18 registers, and a data port
// that writes it, or reads it where the 6845 lets it be read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace sim {

class Crtc6845 {
public:
    enum Register : uint8_t {
        HorizontalTotal = 0x00,
        HorizontalDisplayed = 0x01,
        HorizontalSyncPosition = 0x02,
        SyncWidth = 0x03,
        VerticalTotal = 0x04,
        VerticalTotalAdjust = 0x05,
        VerticalDisplayed = 0x06,
        VerticalSyncPosition = 0x07,
        InterlaceMode = 0x08,
        MaximumScanLine = 0x09,
        CursorStart = 0x0A,
        CursorEnd = 0x0B,
        StartAddressHigh = 0x0C,
        StartAddressLow = 0x0D,
        CursorAddressHigh = 0x0E,
        CursorAddressLow = 0x0F,
        LightPenHigh = 0x10,
        LightPenLow = 0x11,
    };
    static constexpr int RegisterCount = 18;
    // Bits 5 and 6 of the cursor start register: how the cursor blinks.
    static constexpr uint8_t CursorModeMask = 0x60;
    static constexpr uint8_t CursorHidden = 0x20;
    static constexpr uint8_t ScanLineMask = 0x1F;

    // The index register keeps 5 bits; an index past the last register
    // selects nothing.
    void select(uint8_t index) { index_ = static_cast<uint8_t>(index & 0x1F); }
    uint8_t selected() const { return index_; }
    // Writes the selected register, as many bits as it has; the light pen
    // registers and indexes past them take nothing.
    void write(uint8_t value);
    // The selected register if the 6845 lets it be read (the cursor address
    // and the light pen), else nullopt: the 6845 then drives 0.
    std::optional<uint8_t> read() const;

    uint8_t value(Register reg) const { return registers_[reg]; }
    // Selects reg and writes value, as the firmware does through the ports.
    void program(Register reg, uint8_t value) {
        select(reg);
        write(value);
    }
    // Word addresses in the adapter's memory, 14 bits each.
    uint16_t startAddress() const { return Address(StartAddressHigh, StartAddressLow); }
    uint16_t cursorAddress() const { return Address(CursorAddressHigh, CursorAddressLow); }

    bool operator==(const Crtc6845&) const = default;

private:
    uint16_t Address(Register high, Register low) const {
        return static_cast<uint16_t>(registers_[high] << 8 | registers_[low]);
    }

    uint8_t index_ = 0;
    std::array<uint8_t, RegisterCount> registers_{};
};

}  // namespace sim
