// Scan codes (set 1) to keys and characters as the IBM BIOS makes them, the
// buffer and int 16h functions 00h-03h, 05h and 10h-12h.
#include "platform/sim/firmware/keyboard_services.h"

#include <array>

#include "platform/sim/devices/keyboard_layout.h"

namespace sim {

namespace {

constexpr uint8_t ExtendedPrefix = keyboard::ExtendedPrefix;
constexpr uint8_t BreakBit = keyboard::BreakBit;
constexpr uint8_t LeftShiftCode = keyboard::LeftShift;
constexpr uint8_t RightShiftCode = keyboard::RightShift;
constexpr uint8_t ControlCode = keyboard::Control;
constexpr uint8_t AltCode = keyboard::Alt;
constexpr uint8_t CapsLockCode = keyboard::CapsLock;
constexpr uint8_t NumLockCode = keyboard::NumLock;
constexpr uint8_t ScrollLockCode = keyboard::ScrollLock;
constexpr uint8_t InsertCode = keyboard::Insert;
constexpr uint8_t F1Code = keyboard::F1;
constexpr uint8_t F10Code = keyboard::F10;
constexpr uint8_t KeypadFirst = keyboard::Home;
constexpr uint8_t KeypadLast = keyboard::Delete;
// The character of a key of the gray keypad in the extended functions.
constexpr uint8_t ExtendedCharacter = 0xE0;

// Bits of 40:18: the keys held down.
constexpr uint8_t ControlDown = 0x01;
constexpr uint8_t AltDown = 0x02;
constexpr uint8_t ScrollLockDown = 0x10;
constexpr uint8_t NumLockDown = 0x20;
constexpr uint8_t CapsLockDown = 0x40;

using keyboard::LastCharacterCode;
using keyboard::Plain;
using keyboard::Shifted;
// Indexed by the scan code less 47h: 4Bh (Left) is entry 4, the character 4, and 53h (Del) is
// entry 12, the point.
constexpr char Keypad[] = "789-456+1230.";

bool IsLetter(char character) { return character >= 'a' && character <= 'z'; }

// What Ctrl gives with a key: the letters 1-26, a few others, else none.
std::optional<uint16_t> ControlKey(uint8_t code) {
    // Codes above 39h lie past the end of the table; as 0 they match no case and go on to the
    // function keys.
    const char plain = code <= LastCharacterCode ? Plain[code] : 0;
    // The scan code goes in the high byte and the character in the low one: Ctrl-C, code 2Eh,
    // gives 2E03h.
    if (IsLetter(plain)) return static_cast<uint16_t>(code << 8 | (plain - 'a' + 1));
    switch (plain) {
        case '[': return static_cast<uint16_t>(code << 8 | 0x1B);
        case '\\': return static_cast<uint16_t>(code << 8 | 0x1C);
        case ']': return static_cast<uint16_t>(code << 8 | 0x1D);
        case '-': return static_cast<uint16_t>(code << 8 | 0x1F);
        case '\r': return static_cast<uint16_t>(code << 8 | 0x0A);
        case '\b': return static_cast<uint16_t>(code << 8 | 0x7F);
        case '\x1b': return static_cast<uint16_t>(code << 8 | 0x1B);
        case ' ': return static_cast<uint16_t>(code << 8 | 0x20);
        // Code 03h with character 0, so the key is told by its scan code alone.
        case '2': return static_cast<uint16_t>(0x0300);
        case '6': return static_cast<uint16_t>(code << 8 | 0x1E);
        default: break;
    }
    // Ctrl-F1 gives 5E00h and Ctrl-F10 gives 6700h.
    if (code >= F1Code && code <= F10Code) return static_cast<uint16_t>((code - F1Code + 0x5E) << 8);
    return std::nullopt;
}

// Apart from Space, the keys here carry character 0, and the high byte tells them apart: Alt-A is
// 1E00h, Alt-1 is 7800h, Alt-= is 8300h, Alt-F1 is 6800h and Alt-F10 is 7100h.
std::optional<uint16_t> AltKey(uint8_t code) {
    const char plain = code <= LastCharacterCode ? Plain[code] : 0;
    if (IsLetter(plain)) return static_cast<uint16_t>(code << 8);
    if (code >= 0x02 && code <= 0x0D) return static_cast<uint16_t>((code - 0x02 + 0x78) << 8);  // 1 to =
    if (code >= F1Code && code <= F10Code) return static_cast<uint16_t>((code - F1Code + 0x68) << 8);
    if (plain == ' ') return static_cast<uint16_t>(code << 8 | 0x20);
    return std::nullopt;
}

}  // namespace

// Must run before the first keystroke: nextSlot and breakKey take the buffer's bounds from the
// data area, not from the constants. Head equal to tail means an empty buffer.
void KeyboardServices::powerOn() {
    area_.setWord(bda::KeyboardHead, bda::KeyboardBuffer);
    area_.setWord(bda::KeyboardTail, bda::KeyboardBuffer);
    area_.setWord(bda::KeyboardBufferStart, bda::KeyboardBuffer);
    area_.setWord(bda::KeyboardBufferLimit, bda::KeyboardBufferEnd);
    area_.setByte(bda::KeyboardFlags, 0);
    area_.setByte(bda::KeyboardFlags2, 0);
}

// Takes one byte from the keyboard and returns true only for the press of Ctrl-Break. A byte E0h
// is just remembered for the code that follows it.
bool KeyboardServices::keystroke(uint8_t scanCode) {
    if (scanCode == ExtendedPrefix) {
        extended_ = true;
        return false;
    }
    const bool released = (scanCode & BreakBit) != 0;
    const auto code = static_cast<uint8_t>(scanCode & ~BreakBit);
    // A shift key with the prefix is a fake one the keyboard sends around
    // the gray keys.
    const bool fakeShift = extended_ && (code == LeftShiftCode || code == RightShiftCode);
    const bool broke = breakKey(code, released);
    // Each step runs only if those before it did not take the code. shiftKey has to see releases
    // too, to clear its flags; a key that makes a character acts on its press alone.
    if (!broke && !fakeShift && !shiftKey(code, released) && !released) keyPressed(code);
    // The prefix holds for one code, and is cleared only after keyPressed has used it.
    extended_ = false;
    return broke;
}

// Ctrl-Break: Ctrl held with the code 46h, which the 101-key keyboard
// sends for Pause/Break with Ctrl (E0 46 E0 C6) and an XT's for Scroll
// Lock; with Ctrl held, Scroll Lock does not toggle. The keys typed ahead
// are dropped, as the IBM BIOS drops them.
bool KeyboardServices::breakKey(uint8_t code, bool released) {
    // The release is not taken here, so it goes on to shiftKey, which clears the key's held-down
    // bit.
    if (released || code != ScrollLockCode || !(flags() & bda::Control)) return false;
    area_.setWord(bda::KeyboardHead, area_.word(bda::KeyboardBufferStart));
    area_.setWord(bda::KeyboardTail, area_.word(bda::KeyboardBufferStart));
    area_.setByte(bda::BreakFlag, area_.byte(bda::BreakFlag) | bda::BreakPressed);
    return true;
}

// Shift, Ctrl and Alt while held; the locks toggle at each press.
bool KeyboardServices::shiftKey(uint8_t code, bool released) {
    // held is a bit of 40:17 that follows the key, toggled one that flips at a press, and down the
    // key's bit in 40:18, left 0 for the two Shift keys.
    uint8_t held = 0, toggled = 0, down = 0;
    switch (code) {
        case LeftShiftCode: held = bda::LeftShift; break;
        case RightShiftCode: held = bda::RightShift; break;
        case ControlCode: held = bda::Control; down = ControlDown; break;
        case AltCode: held = bda::Alt; down = AltDown; break;
        case CapsLockCode: toggled = bda::CapsLock; down = CapsLockDown; break;
        case NumLockCode: toggled = bda::NumLock; down = NumLockDown; break;
        case ScrollLockCode: toggled = bda::ScrollLock; down = ScrollLockDown; break;
        default: return false;
    }
    uint8_t flags1 = flags();
    uint8_t flags2 = area_.byte(bda::KeyboardFlags2);
    if (held) flags1 = released ? static_cast<uint8_t>(flags1 & ~held) : static_cast<uint8_t>(flags1 | held);
    // A key held down repeats its press code, and the down bit keeps the repeats from toggling
    // again. Caps Lock from 00h: the first press gives 40h, repeats leave it, and the release
    // clears only the bit in 40:18.
    if (toggled && !released && !(flags2 & down)) flags1 ^= toggled;
    flags2 = released ? static_cast<uint8_t>(flags2 & ~down) : static_cast<uint8_t>(flags2 | down);
    area_.setByte(bda::KeyboardFlags, flags1);
    area_.setByte(bda::KeyboardFlags2, flags2);
    return true;
}

void KeyboardServices::keyPressed(uint8_t code) {
    const uint8_t state = flags();
    const bool shift = (state & (bda::LeftShift | bda::RightShift)) != 0;
    std::optional<uint16_t> key;
    if (code == InsertCode && !extended_) area_.setByte(bda::KeyboardFlags, state ^ bda::Insert);
    // Alt goes before Ctrl, and Ctrl before Shift. A combination that AltKey or ControlKey doesn't
    // know leaves key empty, and nothing is stored.
    if (state & bda::Alt) {
        key = AltKey(code);
    } else if (state & bda::Control) {
        key = ControlKey(code);
    } else if (code >= KeypadFirst && code <= KeypadLast) {
        // Shift reverses Num Lock. The key 4Bh gives 4B34h with Num Lock alone, 4B00h with Num
        // Lock and Shift, and 4BE0h when it came with the prefix.
        const bool digits = !extended_ && (((state & bda::NumLock) != 0) != shift);
        key = digits ? static_cast<uint16_t>(code << 8 | Keypad[code - KeypadFirst])
                     : static_cast<uint16_t>(code << 8 | (extended_ ? ExtendedCharacter : 0));
    } else if (code >= F1Code && code <= F10Code) {
        // F1 gives 3B00h, and 5400h with Shift; F10 with Shift gives 5D00h.
        key = static_cast<uint16_t>((shift ? code - F1Code + 0x54 : code) << 8);
    } else if (code <= LastCharacterCode) {
        char character = shift ? Shifted[code] : Plain[code];
        const char plain = Plain[code];
        // Caps Lock changes letters only, and Shift undoes it: with both, A gives the small a
        // again. Subtracting 32 turns an ASCII small letter into its capital.
        if (IsLetter(plain) && (state & bda::CapsLock)) character = shift ? plain : static_cast<char>(plain - 32);
        if (extended_ && code == 0x35) character = '/';  // the keypad's
        // Character 0 means no key, except for Shift-Tab (code 0Fh), which is stored as 0F00h.
        if (character != 0 || code == 0x0F) key = static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(character));
    }
    if (key) store(*key);
}

// Slots are offsets from segment 40h, two bytes each. With the bounds powerOn sets, the slot after
// 3Ch is 1Eh again.
uint16_t KeyboardServices::nextSlot(uint16_t slot) const {
    const auto next = static_cast<uint16_t>(slot + 2);
    return next >= area_.word(bda::KeyboardBufferLimit) ? area_.word(bda::KeyboardBufferStart) : next;
}

// One slot always stays free, since a tail that caught up with the head would read as empty: the
// 16 words hold 15 keys.
bool KeyboardServices::store(uint16_t key) {
    const uint16_t tail = area_.word(bda::KeyboardTail);
    const uint16_t next = nextSlot(tail);
    if (next == area_.word(bda::KeyboardHead)) return false;  // full: the key is lost
    area_.setWord(tail, key);
    area_.setWord(bda::KeyboardTail, next);
    return true;
}

// Two reads: the head word holds an offset, and the key is at that offset.
std::optional<uint16_t> KeyboardServices::peek() const {
    if (bufferEmpty()) return std::nullopt;
    return area_.word(area_.word(bda::KeyboardHead));
}

// The caller must know that the buffer is not empty; otherwise a stale word comes back and the
// head moves past the tail.
uint16_t KeyboardServices::take() {
    const uint16_t head = area_.word(bda::KeyboardHead);
    const uint16_t key = area_.word(head);
    area_.setWord(bda::KeyboardHead, nextSlot(head));
    return key;
}

// The functions before 10h give the gray keys' character E0h as 0.
KeyboardServices::Outcome KeyboardServices::call(pc::Registers& regs, bool& zeroFlag) {
    const uint8_t function = regs.ah();
    const bool extended = function >= 0x10;
    const auto asRead = [extended](uint16_t key) {
        // 4BE0h becomes 4B00h, but E0h with scan code 0 is a character in its own right and stays.
        if (!extended && (key & 0xFF) == ExtendedCharacter && (key >> 8) != 0) return static_cast<uint16_t>(key & 0xFF00);
        return key;
    };
    switch (function) {
        case 0x00:
        case 0x10:
            // AX and the buffer stay as they were, so the same call can be made again once a key
            // has come.
            if (bufferEmpty()) return Outcome::NoKey;
            regs.ax = asRead(take());
            return Outcome::Done;
        case 0x01:
        case 0x11:
            // With no key waiting, AX is left alone; a waiting key is only looked at and stays in
            // the buffer.
            zeroFlag = bufferEmpty();
            if (!zeroFlag) regs.ax = asRead(*peek());
            return Outcome::Done;
        case 0x02:
            regs.setAl(flags());
            return Outcome::Done;
        case 0x12: {
            const uint8_t held = area_.byte(bda::KeyboardFlags2);
            regs.setAl(flags());
            // The bits from 40:18 keep their places; bit 2 is added from the Ctrl flag of 40:17.
            regs.setAh(static_cast<uint8_t>((held & (ControlDown | AltDown)) |
                                            (flags() & bda::Control ? 0x04 : 0) |
                                            (held & (ScrollLockDown | NumLockDown | CapsLockDown))));
            return Outcome::Done;
        }
        case 0x03:  // the typematic rate and delay: taken, as an AT's keyboard takes them
            return Outcome::Done;
        case 0x05:
            // CX has the form of a stored key, the scan code in CH and the character in CL; AL is
            // 1 when the buffer is full.
            regs.setAl(store(regs.cx) ? 0 : 1);
            return Outcome::Done;
        default: return Outcome::NotProvided;
    }
}

}  // namespace sim
