// The window's keys as the PC's keyboard sends them (scan code set 1), and
// the source that hands them from the window's thread to the run.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "outputs/live/module/scan_codes.h"
#include "outputs/live/window_keys.h"

namespace {

// An empty list means that the key must send nothing on that event: no breaks for Pause, neither
// list for a key that the PC's keyboard lacks.
struct KeyCase {
    std::string name;
    int usage;  // the key's USB usage, which SDL's scancode is
    std::vector<uint8_t> make, breaks;
    bool control = false;  // Ctrl held
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

// Copies only the first count bytes, so what the rest of the array holds cannot affect a
// comparison.
std::vector<uint8_t> Bytes(const live::ScanCodes& codes) { return {codes.bytes, codes.bytes + codes.count}; }

class ScanCodes : public ::testing::TestWithParam<KeyCase> {};

// Ctrl's state is the same for the press and the release of a row.
TEST_P(ScanCodes, AreSet1sMakeAndBreak) {
    EXPECT_EQ(Bytes(live::ScanCodesOf(GetParam().usage, true, GetParam().control)), GetParam().make);
    EXPECT_EQ(Bytes(live::ScanCodesOf(GetParam().usage, false, GetParam().control)), GetParam().breaks);
}

// A break code is the make code with bit 7 set, 1Eh to 9Eh, and an E0h prefix stays as it is: E0
// 48 becomes E0 C8. Pause sends its make and break together on the press. Print Screen puts E0 2A
// before its code and E0 AA after its break. Usages 0 and 300 check both ends of the lookup. The
// lambda turns the names into test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Keys, ScanCodes,
    ::testing::Values(KeyCase{"A", 4, {0x1E}, {0x9E}}, KeyCase{"Z", 29, {0x2C}, {0xAC}},
                      KeyCase{"Digit1", 30, {0x02}, {0x82}}, KeyCase{"Digit0", 39, {0x0B}, {0x8B}},
                      KeyCase{"Enter", 40, {0x1C}, {0x9C}}, KeyCase{"Escape", 41, {0x01}, {0x81}},
                      KeyCase{"Space", 44, {0x39}, {0xB9}}, KeyCase{"Slash", 56, {0x35}, {0xB5}},
                      KeyCase{"CapsLock", 57, {0x3A}, {0xBA}}, KeyCase{"F1", 58, {0x3B}, {0xBB}},
                      KeyCase{"F10", 67, {0x44}, {0xC4}}, KeyCase{"F11", 68, {0x57}, {0xD7}},
                      KeyCase{"F12", 69, {0x58}, {0xD8}},
                      KeyCase{"PrintScreen", 70, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
                      KeyCase{"Pause", 72, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
                      // Ctrl-Break: the 101-key keyboard's, and an XT's (Ctrl with Scroll Lock).
                      KeyCase{"CtrlPauseIsBreak", 72, {0xE0, 0x46, 0xE0, 0xC6}, {}, true},
                      KeyCase{"CtrlScrollLock", 71, {0x46}, {0xC6}, true},
                      KeyCase{"Insert", 73, {0xE0, 0x52}, {0xE0, 0xD2}}, KeyCase{"Up", 82, {0xE0, 0x48}, {0xE0, 0xC8}},
                      KeyCase{"Left", 80, {0xE0, 0x4B}, {0xE0, 0xCB}}, KeyCase{"NumLock", 83, {0x45}, {0xC5}},
                      KeyCase{"KeypadSlash", 84, {0xE0, 0x35}, {0xE0, 0xB5}},
                      KeyCase{"KeypadEnter", 88, {0xE0, 0x1C}, {0xE0, 0x9C}}, KeyCase{"Keypad8", 96, {0x48}, {0xC8}},
                      KeyCase{"KeypadPeriod", 99, {0x53}, {0xD3}}, KeyCase{"Key102", 100, {0x56}, {0xD6}},
                      KeyCase{"LeftCtrl", 224, {0x1D}, {0x9D}}, KeyCase{"LeftShift", 225, {0x2A}, {0xAA}},
                      KeyCase{"RightCtrl", 228, {0xE0, 0x1D}, {0xE0, 0x9D}},
                      KeyCase{"RightAlt", 230, {0xE0, 0x38}, {0xE0, 0xB8}}, KeyCase{"F13NotOnAPc", 104, {}, {}},
                      KeyCase{"Unknown", 0, {}, {}}, KeyCase{"PastTheTable", 300, {}, {}}),
    [](const auto& info) { return info.param.name; });

// The extended key's prefix and code are separate bytes in the queue, so their order matters: E0
// 48 swapped would be another key.
TEST(WindowKeys, HandsOverTheBytesInTheOrderTheyCameFromAnotherThread) {
    tools::WindowKeys keys;
    std::thread window([&] {
        for (uint8_t code : {0xE0, 0x48, 0xE0, 0xC8}) keys.type(code);
    });
    // Joined before the first byte is taken: the loop below stops at the first empty answer and
    // would otherwise end early if the thread had not typed yet.
    window.join();
    std::vector<uint8_t> taken;
    while (const auto code = keys.nextScanCode(0)) taken.push_back(*code);
    EXPECT_EQ(taken, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0xC8}));
    // An empty queue is not the end while the window is still there.
    EXPECT_TRUE(keys.mayDeliverMore());
}

// The end takes two conditions, the window gone and the queue empty. The byte 1Eh typed before
// still counts as more to come, and once it is taken mayDeliverMore turns false.
TEST(WindowKeys, AfterTheWindowHasGoneOnlyWhatWasTypedComes) {
    tools::WindowKeys keys;
    keys.type(0x1E);
    keys.windowGone();
    EXPECT_TRUE(keys.mayDeliverMore());
    EXPECT_EQ(keys.nextScanCode(0), 0x1E);
    EXPECT_FALSE(keys.mayDeliverMore());
    EXPECT_EQ(keys.nextScanCode(0), std::nullopt);
}

// The loop runs to i equal to MostWaiting and so types one byte more than fits. Only the number
// that comes out is checked, not which byte was dropped.
TEST(WindowKeys, BytesPastTheLimitAreLost) {
    tools::WindowKeys keys;
    for (std::size_t i = 0; i <= tools::WindowKeys::MostWaiting; ++i) keys.type(static_cast<uint8_t>(i));
    std::size_t taken = 0;
    while (keys.nextScanCode(0)) ++taken;
    EXPECT_EQ(taken, tools::WindowKeys::MostWaiting);
}

}  // namespace
