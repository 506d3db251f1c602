// The PC keyboard's codes (scan code set 1, as the keyboard controller
// hands them to the PC) for a key of the window, named by its USB usage
// (which SDL's scancodes are).
#pragma once

#include <cstdint>

namespace live {

// At most six bytes: Print Screen's make is E0 2A E0 37, Pause's E1 1D 45
// E1 9D C5.
constexpr int LongestScanCodes = 6;

struct ScanCodes {
    uint8_t bytes[LongestScanCodes] = {};
    int count = 0;
};

// The codes a press (a make, repeated while the key is held) or a release
// (a break: the make with bit 7 set, E0h prefixes kept) of the key sends;
// none for a key the PC's keyboard does not have, or for Pause's release.
// With Ctrl held, Pause is Break: E0 46 E0 C6 as it goes down.
ScanCodes ScanCodesOf(int usbUsage, bool pressed, bool controlHeld = false);

}  // namespace live
