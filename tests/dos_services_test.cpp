// The DOS services a small program and a C run time's start-up call, each
// answering as MS-DOS 5 does: registers, carry flag and error codes, as the
// trace shows them; the program's memory, its environment and its .EXE
// start as DOS lays them out.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cpu/program_run.h"
#include "pcsim_process.h"

namespace {

using namespace std::string_literals;

const std::string Exit = "\xB8\x00\x4C\xCD\x21"s;  // mov ax, 4C00h; int 21h

struct ProgramRun {
    dos::RunEnd end;
    std::vector<std::string> calls;  // the trace's int 21h and int 12h lines
    std::string console;
};

ProgramRun RunProgram(const std::string& code, const dos::RunSettings& settings = {}, std::vector<std::string> tail = {}) {
    sim::SimulatedPc pc;
    sim::CollectingSink console;
    pc.setConsole(console);
    std::ostringstream trace;
    pc.startTrace(trace);
    auto loaded = dos::LoadProgramImage({code.begin(), code.end()}, "T.COM");
    auto& program = std::get<dos::ProgramImage>(loaded);
    program.tail = std::get<dos::CommandTail>(dos::MakeCommandTail(tail));
    ProgramRun run{dos::RunProgram(pc, program, settings), {}, {}};
    pc.stopTrace();
    std::istringstream lines(trace.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("int 21h", 0) == 0 || line.rfind("int 12h", 0) == 0) run.calls.push_back(line);
    }
    run.console = console.bytes();
    return run;
}

struct Service {
    const char* name;
    std::string code;  // before the exit
    std::vector<std::string> calls;
};

void PrintTo(const Service& service, std::ostream* out) { *out << service.name; }

class DosServices : public ::testing::TestWithParam<Service> {};

TEST_P(DosServices, AnswerAsMsDos5Does) {
    const ProgramRun run = RunProgram(GetParam().code + Exit);
    EXPECT_EQ(run.end.status, 0) << run.end.problem;
    EXPECT_EQ(run.calls, GetParam().calls);
}

// int 12h shows BX and CX as its own call's inputs: after a call that sets
// ES, "mov cx, es" lets the trace show it.
const std::string ShowEs = "\x8C\xC1\xCD\x12"s;  // mov cx, es; int 12h

INSTANTIATE_TEST_SUITE_P(
    Functions, DosServices,
    ::testing::Values(
        Service{"Version", "\xB4\x30\xCD\x21"s,
                {"int 21h AX=3000 BX=0000 CX=0000 DX=0000 -> AX=0005 BX=FF00 CX=0000 DX=0000"}},
        Service{"Drives", "\xB4\x19\xCD\x21\xB4\x0E\xB2\x00\xCD\x21"s,
                {"int 21h AX=1900 BX=0000 CX=0000 DX=0000 -> AX=1902 BX=0000 CX=0000 DX=0000",
                 "int 21h AX=0E02 BX=0000 CX=0000 DX=0000 -> AX=0E03 BX=0000 CX=0000 DX=0000"}},
        Service{"BreakAndBootDrive", "\xB8\x00\x33\xCD\x21\xB8\x05\x33\xCD\x21\xB8\x06\x33\xCD\x21"s,
                {"int 21h AX=3300 BX=0000 CX=0000 DX=0000 -> AX=3300 BX=0000 CX=0000 DX=0000",
                 "int 21h AX=3305 BX=0000 CX=0000 DX=0000 -> AX=3305 BX=0000 CX=0000 DX=0003",
                 "int 21h AX=3306 BX=0000 CX=0000 DX=0003 -> AX=3306 BX=0005 CX=0000 DX=0000"}},
        Service{"PrefixAndReturnCode", "\xB4\x62\xCD\x21\xB4\x4D\xCD\x21"s,
                {"int 21h AX=6200 BX=0000 CX=0000 DX=0000 -> AX=6200 BX=1000 CX=0000 DX=0000",
                 "int 21h AX=4D00 BX=1000 CX=0000 DX=0000 -> AX=0000 BX=1000 CX=0000 DX=0000"}},
        Service{"Handles",
                "\xB8\x00\x44\xBB\x01\x00\xCD\x21"s "\xB8\x00\x44\xBB\x04\x00\xCD\x21"s
                "\xB8\x00\x44\xBB\x05\x00\xCD\x21"s,
                {"int 21h AX=4400 BX=0001 CX=0000 DX=0000 -> AX=80D3 BX=0001 CX=0000 DX=80D3",
                 "int 21h AX=4400 BX=0004 CX=0000 DX=80D3 -> AX=A8C0 BX=0004 CX=0000 DX=A8C0",
                 "int 21h AX=4400 BX=0005 CX=0000 DX=A8C0 -> AX=0006 BX=0005 CX=0000 DX=A8C0 (refused: carry set)"}},
        Service{"Vectors",  // set vector 80h to DS:1234h, then read it back
                "\xB8\x80\x25\xBA\x34\x12\xCD\x21"s "\xB8\x80\x35\xCD\x21"s + ShowEs,
                {"int 21h AX=2580 BX=0000 CX=0000 DX=1234 -> AX=2580 BX=0000 CX=0000 DX=1234",
                 "int 21h AX=3580 BX=0000 CX=0000 DX=1234 -> AX=3580 BX=1234 CX=0000 DX=1234",
                 "int 12h AX=3580 BX=1234 CX=1000 DX=1234 -> AX=0280 BX=1234 CX=1000 DX=1234"}},
        Service{"Date",  // 1 January 1980 was a Tuesday; 1 January 2027 is a Friday
                "\xB4\x2A\xCD\x21"s "\xB9\xEB\x07\xBA\x01\x01\xB4\x2B\xCD\x21"s "\xB4\x2A\xCD\x21"s
                "\xB9\xBB\x07\xB4\x2B\xCD\x21"s "\xB9\xEB\x07\xBA\x1D\x02\xB4\x2B\xCD\x21"s,
                {"int 21h AX=2A00 BX=0000 CX=0000 DX=0000 -> AX=2A02 BX=0000 CX=07BC DX=0101",
                 "int 21h AX=2B02 BX=0000 CX=07EB DX=0101 -> AX=2B00 BX=0000 CX=07EB DX=0101",
                 "int 21h AX=2A00 BX=0000 CX=07EB DX=0101 -> AX=2A05 BX=0000 CX=07EB DX=0101",
                 "int 21h AX=2B05 BX=0000 CX=07BB DX=0101 -> AX=2BFF BX=0000 CX=07BB DX=0101",
                 "int 21h AX=2BFF BX=0000 CX=07EB DX=021D -> AX=2BFF BX=0000 CX=07EB DX=021D"}},
        Service{"Time",  // set 12:34:56.78, read back at the nearest tick (56.75); 24:00 is refused
                "\xB9\x22\x0C\xBA\x4E\x38\xB4\x2D\xCD\x21"s "\xB4\x2C\xCD\x21"s
                "\xB9\x00\x18\xB4\x2D\xCD\x21"s,
                {"int 21h AX=2D00 BX=0000 CX=0C22 DX=384E -> AX=2D00 BX=0000 CX=0C22 DX=384E",
                 "int 21h AX=2C00 BX=0000 CX=0C22 DX=384E -> AX=2C00 BX=0000 CX=0C22 DX=384B",
                 "int 21h AX=2D00 BX=0000 CX=1800 DX=384B -> AX=2DFF BX=0000 CX=1800 DX=384B"}},
        Service{"Memory",  // a .COM owns all memory: shrink it, allocate, free, free a non-block
                "\xB4\x48\xBB\xFF\xFF\xCD\x21"s "\xB4\x4A\xBB\x00\x10\xCD\x21"s "\xB4\x48\xBB\xFF\xFF\xCD\x21"s
                "\xB4\x48\xBB\x00\x01\xCD\x21"s "\x8E\xC0\xB4\x49\xCD\x21"s "\xBB\x34\x12\x8E\xC3\xB4\x49\xCD\x21"s,
                {"int 21h AX=4800 BX=FFFF CX=0000 DX=0000 -> AX=0008 BX=0000 CX=0000 DX=0000 (refused: carry set)",
                 "int 21h AX=4A08 BX=1000 CX=0000 DX=0000 -> AX=4A08 BX=1000 CX=0000 DX=0000",
                 "int 21h AX=4808 BX=FFFF CX=0000 DX=0000 -> AX=0008 BX=7FFF CX=0000 DX=0000 (refused: carry set)",
                 "int 21h AX=4808 BX=0100 CX=0000 DX=0000 -> AX=2001 BX=0100 CX=0000 DX=0000",
                 "int 21h AX=4901 BX=0100 CX=0000 DX=0000 -> AX=4901 BX=0100 CX=0000 DX=0000",
                 "int 21h AX=4901 BX=1234 CX=0000 DX=0000 -> AX=0009 BX=1234 CX=0000 DX=0000 (refused: carry set)"}}));

TEST(DosServices, TheClockStartsWhereTheRunSays) {
    dos::RunSettings settings;
    settings.clock = {{2027, 1, 1}, {23, 59, 59, 99}};  // the day's last tick: 23:59:59.79
    const ProgramRun run = RunProgram("\xB4\x2A\xCD\x21\xB4\x2C\xCD\x21"s + Exit, settings);
    EXPECT_EQ(run.calls, (std::vector<std::string>{
                             "int 21h AX=2A00 BX=0000 CX=0000 DX=0000 -> AX=2A05 BX=0000 CX=07EB DX=0101",
                             "int 21h AX=2C05 BX=0000 CX=07EB DX=0101 -> AX=2C05 BX=0000 CX=173B DX=3B4F"}));
}

// The strict firmware keeps what a DOS function gives: here ES:BX of 35h.
TEST(DosServices, KeepTheirOutputsUnderTheStrictFirmware) {
    dos::RunSettings strict;
    strict.strictFirmware = true;
    const ProgramRun run = RunProgram("\xB8\x80\x25\xBA\x34\x12\xCD\x21\xB8\x80\x35\xCD\x21"s + ShowEs + Exit, strict);
    ASSERT_EQ(run.calls.size(), 3u);
    EXPECT_EQ(run.calls[2].substr(16, 15), "BX=1234 CX=1000") << run.calls[2];
}

TEST(DosServices, AnUnknownDeviceControlIsNotProvided) {
    const ProgramRun run = RunProgram("\xB8\x01\x44\xCD\x21"s + Exit);
    EXPECT_EQ(run.end.status, dos::NotProvided);
    EXPECT_EQ(run.end.problem,
              "at 1000:0103: int 21h function 44h subfunction 01h (AL) is not provided by the simulated PC (only 00h)");
}

// The prefix and the environment as a program reads them: writes PSP
// 80h (the tail), the environment's path and the memory top to standard
// output.
TEST(DosServices, TheProgramFindsItsTailEnvironmentAndMemoryTop) {
    const std::string code =
        "\xB4\x40\xBB\x01\x00\x8A\x0E\x80\x00\xB5\x00\xBA\x81\x00\xCD\x21"s  // write the tail
        "\x8E\x1E\x2C\x00\xB4\x40\xB9\x28\x00\xBA\x00\x00\xCD\x21"s          // write 40 bytes of the environment
        "\x0E\x1F\xB4\x40\xB9\x02\x00\xBA\x02\x00\xCD\x21"s;                 // push cs; pop ds; write PSP:2
    const ProgramRun run = RunProgram(code + Exit, {}, {"hello", "world"});
    EXPECT_EQ(run.end.status, 0) << run.end.problem;
    EXPECT_EQ(run.console, " hello world"s + "COMSPEC=C:\\COMMAND.COM\0\0\1\0C:\\T.COM\0\0\0\0\0\0"s + "\x00\xA0"s);
}

// What a C run time's start-up asks before main: the version, its memory
// shrunk to what it needs, a vector saved, whether standard output is a
// device; then the program's text from its data segment, found through a
// relocation. Header of two paragraphs, code in paragraphs 0 to 4, data in
// 5 and 6, the stack in the memory past the image.
std::string CRunTimeExe() {
    const std::string header =
        "MZ\x90\x00\x01\x00\x01\x00\x02\x00\x10\x00\xFF\xFF\x07\x00\x00\x01"s  // 144 bytes on 1 page; SS:SP 7:100
        "\x00\x00\x00\x00\x00\x00\x1C\x00\x00\x00"s                              // CS:IP 0:0; relocations at 1Ch
        "\x01\x00\x00\x00"s;                                                        // the word at 0000:0001
    std::string code =
        "\xB8\x05\x00\x8E\xD8\xB4\x30\xCD\x21\x3C\x02\x72\x31\xBB\x20\x00\xB4\x4A\xCD\x21\x72\x28"s
        "\xB8\x00\x35\xCD\x21\x89\x1E\x04\x00\x8C\x06\x06\x00\xB8\x00\x44\xBB\x01\x00\xCD\x21\x72\x11"s
        "\xF6\xC2\x80\x74\x0C\xB4\x09\xBA\x08\x00\xCD\x21\xB8\x00\x4C\xCD\x21\xB8\x01\x4C\xCD\x21"s;
    code.resize(80, '\0');
    std::string data = std::string(8, '\0') + "Hi from an .EXE\r\n$";
    data.resize(32, '\0');
    return header + code + data;
}

TEST(ExePrograms, RunAsDosLoadsThemWithTheirRelocationsStackAndMemory) {
    const std::string exe = CRunTimeExe();
    sim::SimulatedPc pc;
    sim::CollectingSink console;
    pc.setConsole(console);
    std::ostringstream trace;
    pc.startTrace(trace);
    const auto loaded = dos::LoadProgramImage({exe.begin(), exe.end()}, "HI.EXE");
    ASSERT_TRUE(std::holds_alternative<dos::ProgramImage>(loaded)) << std::get<dos::LoadError>(loaded).message;
    const dos::RunEnd end = dos::RunProgram(pc, std::get<dos::ProgramImage>(loaded));
    pc.stopTrace();
    EXPECT_EQ(end.status, 0) << end.problem;
    EXPECT_EQ(console.bytes(), "Hi from an .EXE\r\n");
    // The shrink of the prefix's block (ES = 1000h) to 20h paragraphs; vector
    // 0 is whatever the table holds; standard output is the console.
    EXPECT_NE(trace.str().find("int 21h AX=4A05 BX=0020 CX=0000 DX=0000 -> AX=4A05 BX=0020"), std::string::npos)
        << trace.str();
    EXPECT_NE(trace.str().find("-> AX=80D3 BX=0001 CX=0000 DX=80D3"), std::string::npos) << trace.str();
}

}  // namespace

namespace {

// The console's input through DOS, with keys from the key script, run as a
// user runs pcsim: the report, the status, and the last DOS call traced.
struct KeyInput {
    const char* name;
    std::string code;
    std::string keys;
    std::string out;
    int status;
};

void PrintTo(const KeyInput& input, std::ostream* out) { *out << input.name; }

class DosKeyboard : public ::testing::TestWithParam<KeyInput> {};

TEST_P(DosKeyboard, ReadsKeysAsDosDoes) {
    ScratchFolder scratch;
    WriteBytes(scratch / "K.COM", GetParam().code);
    std::vector<std::string> words = {"--fast"};
    if (!GetParam().keys.empty()) words.insert(words.end(), {"--keys", GetParam().keys});
    words.push_back(scratch / "K.COM");
    const PcsimRun run = testing_support::RunPcsim(words, scratch);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_EQ(run.out, GetParam().out);
}

// mov ah, 4Ch; int 21h: the status is AL, the character read.
const std::string ExitWithAl = "\xB4\x4C\xCD\x21"s;
// 0Ah into 0200h (room for 8), then its count and text written with 40h.
const std::string ReadALine =
    "\xC6\x06\x00\x02\x08\xBA\x00\x02\xB4\x0A\xCD\x21"s   // mov byte [200h], 8; mov dx, 200h; mov ah, 0Ah; int 21h
    "\xB4\x40\xBB\x01\x00\xB9\x0A\x00\xBA\x01\x02\xCD\x21"s  // write 10 bytes from 201h
    "\xB8\x00\x4C\xCD\x21"s;

// BREAK set to on, then a wait for 40:71h bit 7, then int 21h 30h, exit 7.
std::string BreakThenVersion(uint8_t on) {
    return "\xb8\x01\x33\xb2"s + static_cast<char>(on) +
           "\xcd\x21\xb8\x40\x00\x8e\xc0\x26\xf6\x06\x71\x00\x80\x74\xf8\xb4\x30\xcd\x21\xb8\x07\x4c\xcd\x21"s;
}

INSTANTIATE_TEST_SUITE_P(
    Functions, DosKeyboard,
    ::testing::Values(
        KeyInput{"ReadWithoutEcho", "\xB4\x08\xCD\x21"s + ExitWithAl, "A", "", 'A'},
        KeyInput{"ReadWithEcho", "\xB4\x01\xCD\x21"s + ExitWithAl, "z", "z", 'z'},
        KeyInput{"DirectInputWaits", "\xB4\x07\xCD\x21"s + ExitWithAl, "{wait 500}q", "", 'q'},
        // An extended key is 0, then its scan code (F1: 3Bh).
        KeyInput{"ExtendedKeyInTwoReads", "\xB4\x07\xCD\x21\xB4\x07\xCD\x21"s + ExitWithAl, "{F1}", "", 0x3B},
        // 06h with DL = FFh and no key: AL = 0 and ZF set (exit 1 if set).
        KeyInput{"DirectConsoleWithNoKey",
                 "\xB4\x06\xB2\xFF\xCD\x21\xB0\x00\x75\x02\xB0\x01"s + ExitWithAl, "", "", 1},
        KeyInput{"DirectConsoleWrites", "\xB4\x06\xB2\x21\xCD\x21"s + ExitWithAl, "", "!", '!'},
        KeyInput{"StatusWithNoKey", "\xB4\x0B\xCD\x21"s + ExitWithAl, "", "", 0},
        KeyInput{"LineWithBackspace", ReadALine, "hellp{Backspace}o{Enter}", "hellp\b \bo\r\x05hello\r\0\0\0"s, 0},
        KeyInput{"LineLongerThanItsRoom", ReadALine, "abcdefghij{Enter}", "abcdefg\a\a\a\r\x07" "abcdefg\r\0"s, 0},
        // 0Ch flushes the key typed before, then reads the one after.
        KeyInput{"FlushThenRead", "\xB8\x00\x86\xB9\x04\x00\xBA\x00\x00\xCD\x15\xB8\x08\x0C\xCD\x21"s + ExitWithAl,
                 "x{wait 500}y", "", 'y'},
        KeyInput{"CtrlCEndsTheProgram", "\xB4\x01\xCD\x21\xB0\x05"s + ExitWithAl, "{Ctrl+C}", "^C\r\n", 0},
        // A handler of int 23h of the program's own counts the Ctrl-C and
        // returns; DOS reads again: 'x' + 1.
        KeyInput{"CtrlCCallsTheProgramsHandler",
                 "\xb8\x23\x25\xba\x14\x01\xcd\x21\xb4\x08\xcd\x21\x02\x06\x1a\x01\xb4\x4c\xcd\x21"s
                 "\x2e\xfe\x06\x1a\x01\xcf\x00"s,
                 "{Ctrl+C}x", "^C\r\n", 'y'},
        KeyInput{"NoKeyCanCome", "\xB4\x08\xCD\x21"s + ExitWithAl, "", "", dos::NoKeyToCome},
        // Ctrl-Break: the keyboard's int 09h calls int 1Bh, whose handler as
        // DOS sets it makes DOS's next console read a Ctrl-C.
        KeyInput{"CtrlBreakEndsTheProgram", "\xB4\x08\xCD\x21"s + ExitWithAl, "{Ctrl+Break}", "^C\r\n", 0},
        KeyInput{"CtrlScrollLockIsCtrlBreak", "\xB4\x08\xCD\x21"s + ExitWithAl, "{Ctrl+ScrollLock}", "^C\r\n", 0},
        // The program's own int 23h handler is called, and the read made
        // again passes over the break's key, 0000h: 'x' + 1.
        KeyInput{"CtrlBreakCallsTheProgramsInt23h",
                 "\xb8\x23\x25\xba\x14\x01\xcd\x21\xb4\x08\xcd\x21\x02\x06\x1a\x01\xb4\x4c\xcd\x21"s
                 "\x2e\xfe\x06\x1a\x01\xcf\x00"s,
                 "{Ctrl+Break}x", "^C\r\n", 'y'},
        // A handler of int 1Bh of the program's own is called instead of
        // DOS's (once: 1), int 16h then reads the break's key 0000h (10h),
        // and 40:71h has bit 7 (20h); DOS says nothing.
        KeyInput{"TheProgramsOwnInt1BhIsCalled",
                 "\xb8\x1b\x25\xba\x2d\x01\xcd\x21\x30\xe4\xcd\x16\x8a\x1e\x33\x01\x09\xc0\x75\x03\x80\xcb\x10"s
                 "\xb8\x40\x00\x8e\xc0\x26\xf6\x06\x71\x00\x80\x74\x03\x80\xcb\x20\x88\xd8\xb4\x4c\xcd\x21"s
                 "\x2e\xfe\x06\x33\x01\xcf\x00"s,
                 "{Ctrl+Break}", "", 0x31},
        // Waits for 40:71h bit 7, then: the buffer holds one key (2 bytes),
        // 0000h (10h); "ab" typed before are gone.
        KeyInput{"CtrlBreakEmptiesTheBuffer",
                 "\xb8\x40\x00\x8e\xc0\x26\xf6\x06\x71\x00\x80\x74\xf8\x26\x8a\x1e\x1c\x00\x26\x2a\x1e\x1a\x00"s
                 "\xb4\x01\xcd\x16\x75\x04\xb3\xff\xeb\x07\x09\xc0\x75\x03\x80\xcb\x10\x88\xd8\xb4\x4c\xcd\x21"s,
                 "ab{Ctrl+Break}", "", 0x12},
        // 07h does not look for Ctrl-C: it reads Ctrl-Break as 03h (30h),
        // then 'x' ('x' - 'w' = 1), the 0000h between passed over.
        KeyInput{"DirectInputReadsCtrlBreakAsCtrlC",
                 "\xb4\x07\xcd\x21\x88\xc3\xb4\x07\xcd\x21\xb1\x04\xd2\xe3\x2c\x77\x08\xd8\xb4\x4c\xcd\x21"s,
                 "{Ctrl+Break}x", "", 0x31},
        // Once Ctrl-Break was pressed (40:71h), 02h breaks before it writes.
        KeyInput{"ConsoleOutputLooksForIt",
                 "\xb8\x40\x00\x8e\xc0\x26\xf6\x06\x71\x00\x80\x74\xf8\xb4\x02\xb2\x41\xcd\x21\xb8\x07\x4c\xcd\x21"s,
                 "{Ctrl+Break}", "^C\r\n", 0},
        // BREAK on (int 21h 33h 01h, DL = 1): 30h breaks too; off, it does not.
        KeyInput{"BreakOnAnyFunctionLooksForIt", BreakThenVersion(1), "{Ctrl+Break}", "^C\r\n", 0},
        KeyInput{"BreakOffOnlyTheConsole", BreakThenVersion(0), "{Ctrl+Break}", "", 7}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
