// The keys of the PC's keyboard (the US layout) by scan code, set 1: what
// their caps show, unshifted and shifted. The firmware makes characters
// from them; a key script finds in them the key that types a character.
#pragma once

#include <cstdint>

namespace sim::keyboard {

// Scan codes 00h-39h; 0 where a key has no character.
inline constexpr char Plain[] =
    "\0\x1b"
    "1234567890-=\b\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 ";
inline constexpr char Shifted[] =
    "\0\x1b"
    "!@#$%^&*()_+\b\0"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 ";
inline constexpr uint8_t LastCharacterCode = 0x39;
static_assert(sizeof Plain == LastCharacterCode + 2 && sizeof Shifted == LastCharacterCode + 2);

inline constexpr uint8_t BreakBit = 0x80;  // a key's release: its code with bit 7 set
inline constexpr uint8_t ExtendedPrefix = 0xE0;

inline constexpr uint8_t Escape = 0x01;
inline constexpr uint8_t Backspace = 0x0E;
inline constexpr uint8_t Tab = 0x0F;
inline constexpr uint8_t Enter = 0x1C;
inline constexpr uint8_t Control = 0x1D;
inline constexpr uint8_t LeftShift = 0x2A;
inline constexpr uint8_t RightShift = 0x36;
inline constexpr uint8_t Alt = 0x38;
inline constexpr uint8_t Space = 0x39;
inline constexpr uint8_t CapsLock = 0x3A;
inline constexpr uint8_t F1 = 0x3B;
inline constexpr uint8_t F10 = 0x44;
inline constexpr uint8_t NumLock = 0x45;
inline constexpr uint8_t ScrollLock = 0x46;
inline constexpr uint8_t Home = 0x47;
inline constexpr uint8_t Up = 0x48;
inline constexpr uint8_t PageUp = 0x49;
inline constexpr uint8_t Left = 0x4B;
inline constexpr uint8_t Right = 0x4D;
inline constexpr uint8_t End = 0x4F;
inline constexpr uint8_t Down = 0x50;
inline constexpr uint8_t PageDown = 0x51;
inline constexpr uint8_t Insert = 0x52;
inline constexpr uint8_t Delete = 0x53;

}  // namespace sim::keyboard
