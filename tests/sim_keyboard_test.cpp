// The keyboard: scan codes through the firmware's int 09h into the buffer
// and the shift flags, int 16h reading them, the controller taking codes
// from a key source, and the key script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/devices/key_script.h"
#include "simulated_pc_fixture.h"

namespace {

struct KeystrokeCase {
    const char* name;
    std::vector<uint8_t> codes;
    uint8_t function;  // int 16h 00h or 10h
    uint16_t key;      // what it reads
    uint8_t flags;     // 40:17 after
};

void PrintTo(const KeystrokeCase& c, std::ostream* out) { *out << c.name; }

class Keystrokes : public SimulatedPcTest, public ::testing::WithParamInterface<KeystrokeCase> {};

TEST_P(Keystrokes, BecomeKeysWithTheirCharacters) {
    const KeystrokeCase& c = GetParam();
    sim::KeyboardServices keyboard(pc_.dataArea());
    for (uint8_t code : c.codes) keyboard.keystroke(code);
    pc::Registers regs;
    regs.setAh(c.function);
    EXPECT_EQ(pc_.interrupt(0x16, regs), sim::Answer::Done);
    EXPECT_EQ(regs.ax, c.key);
    EXPECT_EQ(pc_.dataArea().byte(0x17), c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Keystrokes,
    ::testing::Values(KeystrokeCase{"Letter", {0x1E, 0x9E}, 0x00, 0x1E61, 0},
                      KeystrokeCase{"ShiftedLetter", {0x2A, 0x1E, 0x9E, 0xAA}, 0x00, 0x1E41, 0},
                      KeystrokeCase{"ShiftHeld", {0x36, 0x03}, 0x00, 0x0340, 0x01},
                      KeystrokeCase{"CapsLock", {0x3A, 0xBA, 0x1E}, 0x00, 0x1E41, 0x40},
                      KeystrokeCase{"ShiftUndoesCapsLock", {0x3A, 0xBA, 0x2A, 0x1E}, 0x00, 0x1E61, 0x42},
                      KeystrokeCase{"Control", {0x1D, 0x2E}, 0x00, 0x2E03, 0x04},
                      KeystrokeCase{"Alt", {0x38, 0x2D}, 0x00, 0x2D00, 0x08},
                      KeystrokeCase{"AltDigit", {0x38, 0x02}, 0x00, 0x7800, 0x08},
                      KeystrokeCase{"Enter", {0x1C}, 0x00, 0x1C0D, 0},
                      KeystrokeCase{"Escape", {0x01}, 0x00, 0x011B, 0},
                      KeystrokeCase{"F1", {0x3B}, 0x00, 0x3B00, 0},
                      KeystrokeCase{"ShiftF1", {0x2A, 0x3B}, 0x00, 0x5400, 0x02},
                      KeystrokeCase{"KeypadUp", {0x48}, 0x00, 0x4800, 0},
                      KeystrokeCase{"KeypadDigitWithNumLock", {0x45, 0xC5, 0x48}, 0x00, 0x4838, 0x20},
                      KeystrokeCase{"GrayUp", {0xE0, 0x48}, 0x00, 0x4800, 0},
                      KeystrokeCase{"GrayUpExtended", {0xE0, 0x48}, 0x10, 0x48E0, 0},
                      KeystrokeCase{"GrayUpsFakeShiftIsNoShift", {0xE0, 0x2A, 0xE0, 0x48}, 0x10, 0x48E0, 0}),
    [](const ::testing::TestParamInfo<KeystrokeCase>& info) { return std::string(info.param.name); });

struct BreakCase {
    const char* name;
    std::vector<uint8_t> codes;  // after the keys "ab" in the buffer
    bool breaks;                 // the last code is Ctrl-Break
    uint8_t flags;               // 40:17 after
    uint8_t breakFlag;           // 40:71 after
    uint16_t keysLeft;           // bytes from the buffer's head to its tail
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class CtrlBreak : public SimulatedPcTest, public ::testing::WithParamInterface<BreakCase> {};

// Ctrl-Break empties the buffer and sets bit 7 of 40:71h, as the IBM
// BIOS's int 09h does before it calls int 1Bh; other keys leave both.
TEST_P(CtrlBreak, EmptiesTheBufferAndSetsTheBreakBit) {
    const BreakCase& c = GetParam();
    sim::KeyboardServices keyboard(pc_.dataArea());
    for (uint8_t code : {0x1E, 0x9E, 0x30, 0xB0}) EXPECT_FALSE(keyboard.keystroke(code));
    bool broke = false;
    for (uint8_t code : c.codes) broke = keyboard.keystroke(code);
    EXPECT_EQ(broke, c.breaks);
    EXPECT_EQ(pc_.dataArea().byte(0x17), c.flags);
    EXPECT_EQ(pc_.dataArea().byte(0x71), c.breakFlag);
    EXPECT_EQ(pc_.dataArea().word(0x1C) - pc_.dataArea().word(0x1A), c.keysLeft);
    if (c.breaks) {
        EXPECT_EQ(pc_.dataArea().word(0x1A), 0x1E);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CtrlBreak,
    ::testing::Values(BreakCase{"CtrlPauseOfThe101KeyKeyboard", {0x1D, 0xE0, 0x46}, true, 0x04, 0x80, 0},
                      BreakCase{"ItsBreakCodeDoesNothing", {0x1D, 0xE0, 0x46, 0xE0, 0xC6}, false, 0x04, 0x80, 0},
                      BreakCase{"CtrlScrollLockOfAnXt", {0x1D, 0x46}, true, 0x04, 0x80, 0},
                      BreakCase{"ScrollLockAloneToggles", {0x46}, false, 0x10, 0x00, 4},
                      BreakCase{"PauseAloneIsNoBreak", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, false, 0x20, 0x00, 4},
                      BreakCase{"CtrlCIsAKey", {0x1D, 0x2E}, false, 0x04, 0x00, 6}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

// Through the keyboard controller: the interrupt of Ctrl-Break stays in
// service until the handler has stored the break's key, 0000h, after int 1Bh.
TEST_F(SimulatedPcTest, CtrlBreaksInterruptEndsAfterItsKeyIsStored) {
    sim::KeyScript script(std::get<std::vector<sim::TimedScanCode>>(sim::ParseKeyScript("{Ctrl+Break}")));
    pc_.addKeySource(script);
    pc_.outPort(0x21, 0xB9);  // the timer's line masked
    pc_.clock().advance(100000);
    for (int code = 0; code < 3; ++code) {  // Ctrl, E0, 46
        ASSERT_EQ(pc_.pendingInterrupt(), 0x09) << code;
        pc_.acknowledgeInterrupt();
        EXPECT_EQ(pc_.keystroke(), code == 2) << code;
    }
    EXPECT_EQ(pc_.pendingInterrupt(), std::nullopt);  // still in service
    EXPECT_EQ(pc_.dataArea().word(0x1A), pc_.dataArea().word(0x1C));
    pc_.breakKeyStored();
    EXPECT_EQ(pc_.dataArea().word(0x1C) - pc_.dataArea().word(0x1A), 2);
    EXPECT_EQ(pc_.dataArea().word(0x1E), 0x0000);
    EXPECT_EQ(pc_.pendingInterrupt(), 0x09);  // E0 of the break code
}

class Keyboard : public SimulatedPcTest {
protected:
    sim::Answer call(pc::Registers& regs) { return pc_.interrupt(0x16, regs); }
};

TEST_F(Keyboard, PeekSaysWithTheZeroFlagAndLeavesTheKey) {
    pc::Registers regs;
    regs.ax = 0x0100;
    EXPECT_EQ(call(regs), sim::Answer::Done);
    EXPECT_EQ(pc_.zeroFlag(), true);
    EXPECT_EQ(regs.ax, 0x0100);
    sim::KeyboardServices(pc_.dataArea()).keystroke(0x1E);
    EXPECT_EQ(call(regs), sim::Answer::Done);
    EXPECT_EQ(pc_.zeroFlag(), false);
    EXPECT_EQ(regs.ax, 0x1E61);
    regs.ax = 0x0000;
    call(regs);
    EXPECT_EQ(regs.ax, 0x1E61);
    EXPECT_EQ(pc_.dataArea().word(0x1A), 0x20);
}

// The buffer holds 15 keys; int 16h 05h stores one as a keystroke would.
TEST_F(Keyboard, TheBufferHoldsFifteenKeys) {
    pc::Registers regs;
    for (int i = 0; i < 16; ++i) {
        regs.ax = 0x0500;
        regs.cx = static_cast<uint16_t>(0x1E61 + i);
        call(regs);
        EXPECT_EQ(regs.al(), i < 15 ? 0 : 1) << i;
    }
    regs.ax = 0x0000;
    call(regs);
    EXPECT_EQ(regs.ax, 0x1E61);
}

// With no key, function 00h waits while one may come; with no source it
// never could. Neither is traced until it answers.
TEST_F(Keyboard, AReadWaitsOnlyForAKeyThatMayCome) {
    pc::Registers regs;
    EXPECT_EQ(call(regs), sim::Answer::WaitsForever);
    sim::KeyScript script(std::get<std::vector<sim::TimedScanCode>>(sim::ParseKeyScript("a")));
    pc_.addKeySource(script);
    pc_.outPort(0x21, 0xB9);  // the timer's line masked
    clearTrace();
    EXPECT_EQ(call(regs), sim::Answer::Waits);
    EXPECT_EQ(traceLines(), std::vector<std::string>{});
    pc_.clock().advance(100000);
    EXPECT_EQ(pc_.pendingInterrupt(), 0x09);
    pc_.acknowledgeInterrupt();
    pc_.keystroke();
    EXPECT_EQ(call(regs), sim::Answer::Done);
    EXPECT_EQ(regs.ax, 0x1E61);
    EXPECT_EQ(traceLines(), std::vector<std::string>{
                                "int 16h AX=0000 BX=0000 CX=0000 DX=0000 -> AX=1E61 BX=0000 CX=0000 DX=0000"});
}

TEST_F(Keyboard, TheControllerHoldsACodeUntilItIsRead) {
    sim::KeyScript script(std::get<std::vector<sim::TimedScanCode>>(sim::ParseKeyScript("a")));
    pc_.addKeySource(script);
    pc_.outPort(0x21, 0xB9);  // the timer's line masked
    pc_.clock().advance(120000);
    EXPECT_EQ(pc_.inPort(0x64) & 1, 1);
    EXPECT_EQ(pc_.inPort(0x60), 0x1E);
    EXPECT_EQ(pc_.inPort(0x64) & 1, 0);  // the break code is due at 150 ms
    EXPECT_EQ(pc_.pendingInterrupt(), 0x09);  // the make code's request
    pc_.acknowledgeInterrupt();
    pc_.endOfInterrupt();
    pc_.clock().advance(40000);
    EXPECT_EQ(pc_.pendingInterrupt(), 0x09);  // the break code's
    EXPECT_EQ(pc_.inPort(0x60), 0x9E);
}

struct ScriptCase {
    const char* script;
    std::vector<sim::TimedScanCode> codes;
};


TEST(KeyScript, TypesEachKeyAtItsMoment) {
    const std::vector<ScriptCase> cases = {
        {"a", {{100000, 0x1E}, {150000, 0x9E}}},
        {"A", {{100000, 0x2A}, {100000, 0x1E}, {150000, 0x9E}, {150000, 0xAA}}},
        {"{Enter}{wait 1000}{f10}", {{100000, 0x1C}, {150000, 0x9C}, {1200000, 0x44}, {1250000, 0xC4}}},
        {"{Ctrl+c}", {{100000, 0x1D}, {100000, 0x2E}, {150000, 0xAE}, {150000, 0x9D}}},
        {"{{", {{100000, 0x2A}, {100000, 0x1A}, {150000, 0x9A}, {150000, 0xAA}}},
        // Pause/Break sends all its codes as it goes down; with Ctrl, Break's.
        {"{Pause}", {{100000, 0xE1}, {100000, 0x1D}, {100000, 0x45}, {100000, 0xE1}, {100000, 0x9D}, {100000, 0xC5}}},
        {"{Ctrl+Break}", {{100000, 0x1D}, {100000, 0xE0}, {100000, 0x46}, {100000, 0xE0}, {100000, 0xC6}, {150000, 0x9D}}},
        {"{ctrl+pause}", {{100000, 0x1D}, {100000, 0xE0}, {100000, 0x46}, {100000, 0xE0}, {100000, 0xC6}, {150000, 0x9D}}},
        {"{Ctrl+ScrollLock}", {{100000, 0x1D}, {100000, 0x46}, {150000, 0xC6}, {150000, 0x9D}}},
        {"{CapsLock}{numlock}{ScrollLock}",
         {{100000, 0x3A}, {150000, 0xBA}, {200000, 0x45}, {250000, 0xC5}, {300000, 0x46}, {350000, 0xC6}}},
    };
    for (const ScriptCase& c : cases) {
        const auto parsed = sim::ParseKeyScript(c.script);
        ASSERT_TRUE(std::holds_alternative<std::vector<sim::TimedScanCode>>(parsed)) << c.script;
        EXPECT_EQ(std::get<std::vector<sim::TimedScanCode>>(parsed), c.codes) << c.script;
    }
}

TEST(KeyScript, RefusesWhatNoKeyTypes) {
    for (const char* script : {"{Nope}", "{Meta+a}", "{wait}", "{Enter", "\xE9"}) {
        EXPECT_TRUE(std::holds_alternative<sim::KeyScriptError>(sim::ParseKeyScript(script))) << script;
    }
}

TEST(KeyScript, IsUsedUpAfterItsLastCode) {
    sim::KeyScript script(std::get<std::vector<sim::TimedScanCode>>(sim::ParseKeyScript("a")));
    EXPECT_EQ(script.nextScanCode(99999), std::nullopt);
    EXPECT_EQ(script.nextScanCode(100000), 0x1E);
    EXPECT_TRUE(script.mayDeliverMore());
    EXPECT_EQ(script.nextScanCode(1000000), 0x9E);
    EXPECT_FALSE(script.mayDeliverMore());
}

}  // namespace
