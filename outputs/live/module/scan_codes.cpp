// The 101/102-key keyboard's set 1: one byte for the keys of the first PC
// keyboard, E0h before the keys added later (the second Ctrl and Alt, the
// grey cursor and editing keys, the keypad's Enter and /, the Windows
// keys). The keyboard's extra shift codes around grey keys (sent with Num
// Lock or Shift down) are not sent.
#include "scan_codes.h"

#include <array>

namespace live {

namespace {

constexpr uint8_t Extended = 0xE0;
constexpr uint8_t BreakBit = 0x80;

struct Key {
    uint8_t code = 0;  // 0: not a key of the PC's keyboard
    bool extended = false;
};

// USB usage -> set 1 code, for usages 0 to 231.
constexpr std::array<Key, 232> Table = [] {
    std::array<Key, 232> table{};
    const auto put = [&](int usage, uint8_t code, bool extended = false) { table[usage] = {code, extended}; };
    constexpr uint8_t Letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                     0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i) put(4 + i, Letters[i]);               // A to Z
    for (int i = 0; i < 10; ++i) put(30 + i, static_cast<uint8_t>(0x02 + i));  // 1 to 9, 0
    constexpr uint8_t Row[] = {0x1C, 0x01, 0x0E, 0x0F, 0x39, 0x0C, 0x0D, 0x1A, 0x1B, 0x2B,
                               0x2B, 0x27, 0x28, 0x29, 0x33, 0x34, 0x35, 0x3A};
    for (int i = 0; i < 18; ++i) put(40 + i, Row[i]);  // Enter to Caps Lock
    for (int i = 0; i < 10; ++i) put(58 + i, static_cast<uint8_t>(0x3B + i));  // F1 to F10
    put(68, 0x57);  // F11
    put(69, 0x58);  // F12
    put(71, 0x46);  // Scroll Lock
    constexpr uint8_t Grey[] = {0x52, 0x47, 0x49, 0x53, 0x4F, 0x51, 0x4D, 0x4B, 0x50, 0x48};
    for (int i = 0; i < 10; ++i) put(73 + i, Grey[i], true);  // Insert to Up
    put(83, 0x45);        // Num Lock
    put(84, 0x35, true);  // keypad /
    put(85, 0x37);        // keypad *
    put(86, 0x4A);        // keypad -
    put(87, 0x4E);        // keypad +
    put(88, 0x1C, true);  // keypad Enter
    constexpr uint8_t Keypad[] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53};
    for (int i = 0; i < 11; ++i) put(89 + i, Keypad[i]);  // keypad 1 to 9, 0, .
    put(100, 0x56);        // the 102nd key, beside the left Shift
    put(101, 0x5D, true);  // Menu
    constexpr Key Modifiers[] = {{0x1D}, {0x2A}, {0x38}, {0x5B, true}, {0x1D, true}, {0x36}, {0x38, true}, {0x5C, true}};
    for (int i = 0; i < 8; ++i) table[224 + i] = Modifiers[i];  // left Ctrl to right Windows
    return table;
}();

constexpr int PrintScreen = 70;
constexpr int Pause = 72;

ScanCodes Of(std::initializer_list<uint8_t> bytes) {
    ScanCodes codes;
    for (uint8_t byte : bytes) codes.bytes[codes.count++] = byte;
    return codes;
}

}  // namespace

ScanCodes ScanCodesOf(int usbUsage, bool pressed, bool controlHeld) {
    if (usbUsage == PrintScreen) return pressed ? Of({0xE0, 0x2A, 0xE0, 0x37}) : Of({0xE0, 0xB7, 0xE0, 0xAA});
    if (usbUsage == Pause && controlHeld) return pressed ? Of({0xE0, 0x46, 0xE0, 0xC6}) : ScanCodes{};
    if (usbUsage == Pause) return pressed ? Of({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}) : ScanCodes{};
    if (usbUsage < 0 || usbUsage >= static_cast<int>(Table.size()) || Table[usbUsage].code == 0) return {};
    const Key key = Table[usbUsage];
    const auto code = static_cast<uint8_t>(pressed ? key.code : key.code | BreakBit);
    return key.extended ? Of({Extended, code}) : Of({code});
}

}  // namespace live
