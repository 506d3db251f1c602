// Real DOS programs on the simulated PC: DEMO.COM says to the firmware and
// the ports exactly what the host build says, with the same report, picture
// and sound; a program of one's own runs too.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "pcsim_process.h"
#include "simulated_pc_fixture.h"

namespace {

// Empty when this build makes no DOS programs: their tests are skipped.
const std::string DosPrograms = DOS_PROGRAMS_DIR;
const std::string DemoCom = DosPrograms + "/DEMO.COM";
const std::string BeepCom = DosPrograms + "/BEEP.COM";
const std::string TailKeyCom = DosPrograms + "/TAILKEY.COM";
const std::string NoInstructionTime = " --no-instruction-time";
constexpr const char* NoDosPrograms = "this build makes no DOS programs (configured with PCDEMO_DOS_PROGRAMS=OFF)";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Everything one run leaves: the report, the trace, the picture, the sound.
struct Recording {
    PcsimRun run;
    std::string trace, screen, sound;
};

Recording Record(const ScratchFolder& scratch, const std::string& name, const std::string& arguments) {
    const std::string trace = scratch / (name + ".txt"), screen = scratch / (name + ".png"),
                      sound = scratch / (name + ".wav");
    const PcsimRun run =
        RunPcsimWords(scratch, "--fast --trace " + trace + " --screen " + screen + " --wav " + sound + " " + arguments);
    return {run, ReadBytes(trace), ReadBytes(screen), ReadBytes(sound)};
}

class DemoComOnTheSimulatedPc : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (DosPrograms.empty()) GTEST_SKIP() << NoDosPrograms;
        ASSERT_FALSE(ReadBytes(DemoCom).empty()) << DemoCom << " is not built";
    }
    std::string display() const { return std::string("--display ") + GetParam(); }
    ScratchFolder scratch_;
};

// Instructions take no time here: with their time, the clock in the
// trace's waits and the sound's rests run ahead of the host build's.
TEST_P(DemoComOnTheSimulatedPc, SaysWhatTheHostBuildSaysLineForLine) {
    const Recording host = Record(scratch_, "host", display() + NoInstructionTime);
    const Recording com = Record(scratch_, "com", display() + NoInstructionTime + " " + DemoCom);
    ASSERT_EQ(host.run.status, 0) << host.run.err;
    EXPECT_EQ(com.run.status, 0);
    EXPECT_EQ(com.run.err, "");
    EXPECT_EQ(com.run.out, host.run.out);
    EXPECT_GT(Lines(host.trace).size(), 200u);
    EXPECT_EQ(Lines(com.trace), Lines(host.trace));
    EXPECT_FALSE(host.screen.empty());
    EXPECT_TRUE(com.screen == host.screen) << "the pictures differ";
    EXPECT_FALSE(host.sound.empty());
    EXPECT_TRUE(com.sound == host.sound) << "the sounds differ";
}

// The strict firmware changes every register and flag that a call does not
// name as an output: DEMO.COM relies on none of them.
TEST_P(DemoComOnTheSimulatedPc, SaysTheSameToAStrictFirmware) {
    const Recording host = Record(scratch_, "host", display() + NoInstructionTime);
    const Recording strict =
        Record(scratch_, "strict", display() + NoInstructionTime + " --strict-firmware " + DemoCom);
    EXPECT_EQ(strict.run.status, 0) << strict.run.err;
    EXPECT_EQ(strict.run.out, host.run.out);
    EXPECT_EQ(Lines(strict.trace), Lines(host.trace));
}

// Where the firmware refuses its wait, DEMO.COM counts down itself. Its
// loop runs on the processor, whose instructions take their time on the
// clock: the report is the same, and no wait is traced.
TEST_P(DemoComOnTheSimulatedPc, CountsDownWhereTheFirmwareRefusesItsWait) {
    const Recording host = Record(scratch_, "host", display());
    for (const char* strict : {"", "--strict-firmware "}) {
        const Recording com = Record(scratch_, "nowait", display() + " --no-firmware-wait " + strict + DemoCom);
        EXPECT_EQ(com.run.status, 0) << com.run.err;
        EXPECT_EQ(com.run.out, host.run.out);
        int refused = 0, waits = 0, countDowns = 0;
        for (const std::string& line : Lines(com.trace)) {
            refused += line.rfind("int 15h AX=86", 0) == 0 && line.find("(refused: carry set)") != std::string::npos;
            waits += line.rfind("wait ", 0) == 0;
            countDowns += line.rfind("count-down ", 0) == 0;
        }
        EXPECT_EQ(refused, 17) << "one refusal for each tone and rest";
        EXPECT_EQ(waits, 0);
        EXPECT_EQ(countDowns, 0);
    }
}

// The end of the last tone wav_report finds: "tone N start_ms S length_ms L ...".
double MelodyEndMs(const ScratchFolder& scratch, const std::string& wav) {
    const auto report = testing_support::RunWavReport({wav}, scratch);
    double end = 0;
    for (const std::string& line : Lines(report.out)) {
        std::istringstream words(line);
        std::string kind, startKey, lengthKey;
        int number = 0;
        double start = 0, length = 0;
        if (words >> kind >> number >> startKey >> start >> lengthKey >> length && kind == "tone") end = start + length;
    }
    return end;
}

// Counted down on either PC, a delay unit takes the time of its 2,801
// passes of the loop: the processor's instructions take their time as the
// host build's count-down is charged it, so the two melodies last the same.
TEST_P(DemoComOnTheSimulatedPc, CountsDownInTheTimeTheHostBuildCountsDown) {
    const Recording host = Record(scratch_, "host", display() + " --no-firmware-wait");
    const Recording com = Record(scratch_, "nowait", display() + " --no-firmware-wait " + DemoCom);
    ASSERT_EQ(com.run.status, 0) << com.run.err;
    const double hostEnd = MelodyEndMs(scratch_, scratch_ / "host.wav");
    const double comEnd = MelodyEndMs(scratch_, scratch_ / "nowait.wav");
    EXPECT_NEAR(hostEnd, 12970, 130) << "the host build's melody";
    EXPECT_NEAR(comEnd, hostEnd, hostEnd * 0.02);
}

INSTANTIATE_TEST_SUITE_P(Adapters, DemoComOnTheSimulatedPc, ::testing::Values("color", "mono"));

std::string Registers(unsigned ax, unsigned bx, unsigned cx, unsigned dx) {
    char text[64];
    std::snprintf(text, sizeof text, "AX=%04X BX=%04X CX=%04X DX=%04X", ax, bx, cx, dx);
    return text;
}

std::string Call(unsigned number, const std::string& in, const std::string& out) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", number);
    return "int " + std::string(text) + " " + in + " -> " + out;
}

// tests/programs/beep.cpp: mode 4, a diagonal in colour 3, 880 Hz for 50
// units (divisor 1331000 / 880 = 1512 = 05E8h, 500,000 us = 0007:A120h).
TEST(OwnComProgram, RunsUnderPcsimWithItsWholeConversation) {
    if (DosPrograms.empty()) GTEST_SKIP() << NoDosPrograms;
    ScratchFolder scratch;
    ASSERT_FALSE(ReadBytes(BeepCom).empty()) << BeepCom << " is not built";
    const std::string trace = scratch / "beep.txt";
    const PcsimRun run = RunPcsimWords(scratch, "--fast --no-instruction-time --trace " + trace + " " + BeepCom);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    std::vector<std::string> expected{Call(0x10, Registers(0x0004, 0, 0, 0), Registers(0x0004, 0, 0, 0))};
    for (unsigned x = 0; x < 200; ++x) {
        const std::string regs = Registers(0x0C03, 0, x, 199 - x);
        expected.push_back(Call(0x10, regs, regs));
    }
    // Port 61h at time 0: the refresh toggle low, counter 2's output high.
    for (const char* line : {"out 43h B6", "out 42h E8", "out 42h 05", "in  61h 20", "out 61h 23"}) expected.push_back(line);
    for (const std::string& line : DelayLines(50)) expected.push_back(line);
    expected.push_back("out 61h 20");
    EXPECT_EQ(Lines(ReadBytes(trace)), expected);
}

// A program of one's own, built as docs/own-programs.md builds one, reads
// the command tail DOS gives it and a key from the key script.
TEST(OwnComProgram, ReadsItsCommandTailAndAKey) {
    if (DosPrograms.empty()) GTEST_SKIP() << NoDosPrograms;
    ScratchFolder scratch;
    ASSERT_FALSE(ReadBytes(TailKeyCom).empty()) << TailKeyCom << " is not built";
    const PcsimRun run = RunPcsimWords(scratch, "--fast --keys y " + TailKeyCom + " hello  world");
    EXPECT_EQ(run.status, 'y') << run.err;
    EXPECT_EQ(run.out, "tail: hello world\r\nkey? y\r\n");
    EXPECT_EQ(run.err, "");
}

}  // namespace
