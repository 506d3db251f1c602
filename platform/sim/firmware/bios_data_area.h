// The BIOS data area at 0040:0000, where the PC's firmware keeps its state
// and programs read it: one place for each fact. The offsets are the IBM
// PC/AT's, from segment 40h.
#pragma once

#include <cstdint>
#include <span>

namespace sim {

namespace bda {

constexpr uint32_t Address = 0x400;
constexpr uint32_t Bytes = 0x100;

constexpr uint16_t SerialPorts = 0x00;      // 4 words: COM1-COM4's ports, 0 where none
constexpr uint16_t PrinterPorts = 0x08;     // 3 words: LPT1-LPT3's ports, 0 where none
constexpr uint16_t Equipment = 0x10;        // word
constexpr uint16_t MemoryKb = 0x13;         // word
constexpr uint16_t KeyboardFlags = 0x17;    // shift keys and locks
constexpr uint16_t KeyboardFlags2 = 0x18;   // keys held down
constexpr uint16_t KeyboardHead = 0x1A;     // word: offset from 40h of the next key
constexpr uint16_t KeyboardTail = 0x1C;     // word: where the next key goes
constexpr uint16_t KeyboardBuffer = 0x1E;   // 16 words, to 3Dh
constexpr uint16_t KeyboardBufferEnd = 0x3E;
constexpr uint16_t DisketteStatus = 0x41;   // int 13h's last status, diskettes
constexpr uint16_t VideoMode = 0x49;
constexpr uint16_t VideoColumns = 0x4A;     // word
constexpr uint16_t VideoPageSize = 0x4C;    // word, bytes
constexpr uint16_t VideoPageStart = 0x4E;   // word, offset in video memory
constexpr uint16_t CursorPositions = 0x50;  // 8 words: column, then row
constexpr uint16_t CursorEndLine = 0x60;
constexpr uint16_t CursorStartLine = 0x61;
constexpr uint16_t ActivePage = 0x62;
constexpr uint16_t CrtcPort = 0x63;         // word: 3D4h or 3B4h
constexpr uint16_t ModeRegister = 0x65;     // the last value written to 3D8h (3B8h)
constexpr uint16_t PaletteRegister = 0x66;  // the last value written to 3D9h
constexpr uint16_t TimerTicks = 0x6C;       // double word, ticks since midnight
constexpr uint16_t MidnightFlag = 0x70;
constexpr uint16_t BreakFlag = 0x71;  // bit 7: Ctrl-Break was pressed
constexpr uint16_t FixedDiskStatus = 0x74;  // int 13h's last status, fixed disks
constexpr uint16_t KeyboardBufferStart = 0x80;  // word: 001Eh
constexpr uint16_t KeyboardBufferLimit = 0x82;  // word: 003Eh

// Bits of the keyboard flags at 40:17.
constexpr uint8_t RightShift = 0x01;
constexpr uint8_t LeftShift = 0x02;
constexpr uint8_t Control = 0x04;
constexpr uint8_t Alt = 0x08;
constexpr uint8_t ScrollLock = 0x10;
constexpr uint8_t NumLock = 0x20;
constexpr uint8_t CapsLock = 0x40;
constexpr uint8_t Insert = 0x80;

constexpr uint8_t BreakPressed = 0x80;  // of 40:71h

// The ticks of a day: the timer's 1,193,182 Hz over 65,536, for 24 hours.
constexpr uint32_t TicksPerDay = 0x1800B0;

}  // namespace bda

class BiosDataArea {
public:
    // The 256 bytes at 0040:0000, not owned.
    explicit BiosDataArea(std::span<uint8_t> bytes) : bytes_(bytes) {}
    bool empty() const { return bytes_.empty(); }

    uint8_t byte(uint16_t offset) const { return bytes_[offset]; }
    void setByte(uint16_t offset, uint8_t value) { bytes_[offset] = value; }
    uint16_t word(uint16_t offset) const {
        return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1u] << 8);
    }
    void setWord(uint16_t offset, uint16_t value) {
        bytes_[offset] = static_cast<uint8_t>(value & 0xFF);
        bytes_[offset + 1u] = static_cast<uint8_t>(value >> 8);
    }
    uint32_t doubleWord(uint16_t offset) const {
        return word(offset) | uint32_t{word(static_cast<uint16_t>(offset + 2))} << 16;
    }
    void setDoubleWord(uint16_t offset, uint32_t value) {
        setWord(offset, static_cast<uint16_t>(value & 0xFFFF));
        setWord(static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
    }

private:
    std::span<uint8_t> bytes_;
};

// The data area a part of the PC works on: the PC's own, shared, or (for a
// part used alone, and for every copy, which is a snapshot) bytes of its own.
class HeldDataArea {
public:
    HeldDataArea() : area_(own_) {}
    explicit HeldDataArea(BiosDataArea shared) : area_(shared.empty() ? BiosDataArea(own_) : shared) {}
    HeldDataArea(const HeldDataArea& other) : area_(own_) { copyFrom(other); }
    HeldDataArea& operator=(const HeldDataArea& other) {
        if (this != &other) {
            area_ = BiosDataArea(own_);
            copyFrom(other);
        }
        return *this;
    }

    BiosDataArea& operator*() { return area_; }
    const BiosDataArea& operator*() const { return area_; }
    BiosDataArea* operator->() { return &area_; }
    const BiosDataArea* operator->() const { return &area_; }

private:
    void copyFrom(const HeldDataArea& other) {
        for (uint16_t offset = 0; offset < bda::Bytes; ++offset) own_[offset] = other.area_.byte(offset);
    }

    uint8_t own_[bda::Bytes] = {};
    BiosDataArea area_;
};

}  // namespace sim
