// scripts/run_qemu.sh: its command line, refused with status 2 before QEMU
// starts; and the loader's DOS on QEMU with SeaBIOS, through small
// programs whose every byte is given here (each run takes about a quarter
// of a second), and the start as DOS makes it (START.COM, from
// start_state.S). The runs on QEMU are skipped, saying why, where
// qemu-system-i386 is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "program_run.h"
#include "script_signals.h"

namespace {

using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchFolder;

const std::string Synopsis =
    "run_qemu.sh [--screen FILE.ppm] [--sound FILE.wav] [--rtc-ticks FILE] [--keys SCRIPT] [--timeout SECONDS] "
    "PROGRAM.COM OUTPUT";

ProgramRun RunQemu(const std::vector<std::string>& arguments, const ScratchFolder& folder) {
    std::vector<std::string> words{RUN_QEMU_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return RunProgram("/bin/bash", words, folder);
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool QemuInstalled() { return std::system("command -v qemu-system-i386 >/dev/null") == 0; }

struct BadCommandLine {
    std::string name;
    std::vector<std::string> arguments;
    std::string reason;  // after "run_qemu: "
};

void PrintTo(const BadCommandLine& line, std::ostream* out) { *out << line.name; }

class RunQemuRefuses : public ::testing::TestWithParam<BadCommandLine> {};

// A program that would run is there, a single `ret`, so a check that let a
// bad line through would end with status 0 and an OUTPUT.
TEST_P(RunQemuRefuses, WithStatus2BeforeQemuStarts) {
    ScratchFolder folder;
    WriteFile(folder / "X.COM", "\xC3");
    const ProgramRun run = RunQemu(GetParam().arguments, folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "run_qemu: " + GetParam().reason + "\nusage: " + Synopsis + "\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"X.COM"});
}

const std::string TimeoutError = "--timeout needs a number of seconds above 0";
const std::string ScreenError = "--screen needs a file name ending in .ppm or .png";

INSTANTIATE_TEST_SUITE_P(
    Rows, RunQemuRefuses,
    ::testing::Values(
        BadCommandLine{"TimeoutZero", {"--timeout", "0", "X.COM", "out"}, TimeoutError},
        BadCommandLine{"TimeoutWord", {"--timeout=soon", "X.COM", "out"}, TimeoutError},
        BadCommandLine{"TimeoutWithoutValue", {"X.COM", "out", "--timeout"}, "--timeout needs a value"},
        BadCommandLine{"ScreenOfAnotherKind", {"--screen=s.bmp", "X.COM", "out"}, ScreenError},
        BadCommandLine{"ScreenWithoutName", {"--screen=", "X.COM", "out"}, ScreenError},
        BadCommandLine{"SoundWithoutName", {"--sound=", "X.COM", "out"}, "--sound needs a file name"},
        BadCommandLine{"TicksWithoutName", {"--rtc-ticks", "", "X.COM", "out"}, "--rtc-ticks needs a file name"},
        BadCommandLine{"UnknownOption", {"--machine", "cga", "X.COM", "out"}, "unknown option '--machine'"},
        BadCommandLine{"NoOutput", {"X.COM"}, "two names expected, PROGRAM.COM and OUTPUT; 1 given"},
        BadCommandLine{"ThreeNames", {"X.COM", "out", "more"}, "two names expected, PROGRAM.COM and OUTPUT; 3 given"},
        BadCommandLine{"EmptyOutput", {"X.COM", ""}, "PROGRAM.COM and OUTPUT need names"},
        BadCommandLine{"HelpWithValue", {"--help=yes"}, "--help takes no value"},
        // The key script, read as pcsim reads it: each fault before QEMU starts.
        BadCommandLine{"KeysWithUnknownName", {"--keys", "a{Foo}", "X.COM", "out"}, "--keys: unknown key {Foo}"},
        BadCommandLine{"KeysWithoutClosingBrace", {"--keys=a{Enter", "X.COM", "out"}, "--keys: a { without its }"},
        BadCommandLine{"KeysWithBadWait", {"--keys={wait soon}", "X.COM", "out"},
                       "--keys: {wait MS} needs milliseconds, as {wait 500}"},
        BadCommandLine{"KeysWithUnknownModifier", {"--keys={Meta+A}", "X.COM", "out"},
                       "--keys: unknown modifier in {Meta+A}: Ctrl, Alt or Shift"},
        BadCommandLine{"KeysWithACharacterNoKeyTypes", {"--keys=a\tb", "X.COM", "out"},
                       "--keys: no key types the character with code 9"},
        BadCommandLine{"KeysWithoutValue", {"X.COM", "out", "--keys"}, "--keys needs a value"}),
    [](const auto& info) { return info.param.name; });

// Every option in both spellings, accepted: the run then stops at the
// missing program (status 100), still before QEMU.
TEST(RunQemuArguments, AcceptsEachOptionWithItsValueEitherWay) {
    ScratchFolder folder;
    const ProgramRun run = RunQemu({"--screen=s.ppm", "--timeout", "2.5", "--sound", "s.wav", "--rtc-ticks=t.txt",
                                    "--timeout=9", "--keys", "aZ9 {Enter}{{{Ctrl+C}{wait 20}{F10}{CapsLock}{Pause}{Ctrl+Break}",
                                    "--keys={Shift+Tab}", "--", "-missing.COM", "out"},
                                   folder);
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.err, "run_qemu: -missing.COM is not there (make dos builds DEMO.COM)\n");
}

TEST(RunQemuArguments, HelpGoesToStandardOutputWithStatus0) {
    ScratchFolder folder;
    for (const std::string option : {"--help", "-h"}) {
        const ProgramRun run = RunQemu({option}, folder);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("Usage: " + Synopsis + "\n", 0), 0u) << run.out;
    }
}

TEST(RunQemuArguments, AProgramThatCannotBeAComIsRefusedWithStatus100) {
    ScratchFolder folder;
    WriteFile(folder / "EMPTY.COM", "");
    WriteFile(folder / "LARGE.COM", std::string(65281, '\x90'));
    EXPECT_EQ(RunQemu({"EMPTY.COM", "out"}, folder).err, "run_qemu: EMPTY.COM is empty\n");
    const ProgramRun large = RunQemu({"LARGE.COM", "out"}, folder);
    EXPECT_EQ(large.status, 100);
    EXPECT_EQ(large.err, "run_qemu: LARGE.COM is too large for a .COM (65,280 bytes at most)\n");
}

// A program run on QEMU: its bytes, and what the run must give.
struct LoaderCase {
    std::string name;
    std::string bytes;
    int status;
    std::string output;  // the console's bytes, from the first serial port
    std::string error;   // after "run_qemu: X.COM stopped: ", or "" for none
};

void PrintTo(const LoaderCase& row, std::ostream* out) { *out << row.name; }

class LoaderOnQemu : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderOnQemu, AnswersAsDos) {
    if (!QemuInstalled()) GTEST_SKIP() << "qemu-system-i386 is not installed (make deps installs it)";
    ScratchFolder folder;
    WriteFile(folder / "X.COM", GetParam().bytes);
    const ProgramRun run = RunQemu({"--timeout", "30", "X.COM", "out"}, folder);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, GetParam().error.empty() ? "" : "run_qemu: X.COM stopped: " + GetParam().error + "\n");
    EXPECT_EQ(testing_support::FileBytes(folder / "out"), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LoaderOnQemu,
    ::testing::Values(
        // ret: to the prefix's int 20h through the zero word on the stack
        LoaderCase{"NearReturnEndsThroughThePrefix", std::string("\xC3", 1), 0, "", ""},
        // mov dl,'A'; mov ah,2; int 21h; ret
        LoaderCase{"CharacterOutput", "\xB2\x41\xB4\x02\xCD\x21\xC3", 0, "A", ""},
        // mov dx,108h; mov ah,9; int 21h; ret; "hi", CR, LF, "$"
        LoaderCase{"StringOutputUpToTheDollar", std::string("\xBA\x08\x01\xB4\x09\xCD\x21\xC3hi\r\n$", 13), 0, "hi\r\n",
                   ""},
        // mov ah,40h; mov bx,1; mov cx,2; mov dx,11Bh; int 21h, the same with
        // bx 2, cx 1, dx 11Dh; ret; "a", "b", a byte 0
        LoaderCase{"WritesToStandardOutputAndErrorBothReachTheConsole",
                   std::string("\xB4\x40\xBB\x01\x00\xB9\x02\x00\xBA\x1B\x01\xCD\x21"
                               "\xB4\x40\xBB\x02\x00\xB9\x01\x00\xBA\x1D\x01\xCD\x21\xC3"
                               "ab\0",
                               30),
                   0, std::string("ab\0", 3), ""},
        // mov ax,4C2Ah; int 21h
        LoaderCase{"ExitStatusThroughFunction4Ch", "\xB8\x2A\x4C\xCD\x21", 42, "", ""},
        // mov ax,4CC8h; int 21h: QEMU's own status keeps only 200 mod 128
        LoaderCase{"ExitStatusAbove127", "\xB8\xC8\x4C\xCD\x21", 200, "", ""},
        // mov ah,30h; int 21h; ret
        LoaderCase{"AnotherFunctionStopsTheRun", "\xB4\x30\xCD\x21\xC3", 101, "",
                   "int 21h function 30h is not provided"},
        // mov ah,40h; mov bx,5; xor cx,cx; int 21h; ret
        LoaderCase{"AWriteToAnotherHandleStopsTheRun", std::string("\xB4\x40\xBB\x05\x00\x31\xC9\xCD\x21\xC3", 10), 101,
                   "",
                   "int 21h function 40h to handle 5 is not provided (only 1, standard output, and 2, standard "
                   "error)"}),
    [](const auto& info) { return info.param.name; });

TEST(LoaderOnQemu, StartsTheProgramAsDosDoes) {
    if (!QemuInstalled()) GTEST_SKIP() << "qemu-system-i386 is not installed (make deps installs it)";
    ScratchFolder folder;
    const ProgramRun run = RunQemu({"--timeout", "30", START_STATE_COM, "out"}, folder);
    EXPECT_EQ(run.status, 0) << "the bits of start_state.S that failed";
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testing_support::FileBytes(folder / "out"), "abcd");
}

TEST(LoaderOnQemu, AProgramThatRunsOnIsStoppedAtTheTimeLimit) {
    if (!QemuInstalled()) GTEST_SKIP() << "qemu-system-i386 is not installed (make deps installs it)";
    ScratchFolder folder;
    WriteFile(folder / "X.COM", "\xEB\xFE");  // jmp $
    const ProgramRun run = RunQemu({"--timeout", "2", "X.COM", "out"}, folder);
    EXPECT_EQ(run.status, 124);
    const std::string message = "run_qemu: X.COM did not finish within 2 s\n";
    EXPECT_TRUE(run.err.ends_with(message)) << run.err;
}

// The run's folder, with the floppy, the picture, the sound and the trace,
// lies in TMPDIR, whatever characters its name holds; it is removed after.
TEST(LoaderOnQemu, RunsInATemporaryFolderOfAnyName) {
    if (!QemuInstalled()) GTEST_SKIP() << "qemu-system-i386 is not installed (make deps installs it)";
    ScratchFolder folder;
    const std::string temporary = folder / "a b,c'd\"e\\f";
    std::filesystem::create_directory(temporary);
    WriteFile(folder / "X.COM", "\xB2\x41\xB4\x02\xCD\x21\xB8\x07\x4C\xCD\x21");  // mov dl,'A'; mov ah,2; int 21h; mov ax,4C07h; int 21h
    const ProgramRun run = RunProgram("/usr/bin/env",
                                      {"TMPDIR=" + temporary, "/bin/bash", RUN_QEMU_PATH, "--screen", "s.ppm", "--sound",
                                       "s.wav", "--rtc-ticks", "t.txt", "--timeout", "30", "X.COM", "out"},
                                      folder);
    EXPECT_EQ(run.status, 7) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testing_support::FileBytes(folder / "out"), "A");
    EXPECT_EQ(testing_support::FileBytes(folder / "s.ppm").substr(0, 3), "P6\n");
    EXPECT_EQ(testing_support::FileBytes(folder / "s.wav").substr(0, 4), "RIFF");
    EXPECT_EQ(testing_support::FileBytes(folder / "t.txt").substr(0, 18), "rtc_ticks_counted ");
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

class SignalToRunQemu : public ::testing::TestWithParam<int> {};

// QEMU runs a program that never ends, with the time limit a minute away.
TEST_P(SignalToRunQemu, EndsTheScriptAndQemuAtOnce) {
    if (!QemuInstalled()) GTEST_SKIP() << "qemu-system-i386 is not installed (make deps installs it)";
    ScratchFolder folder;
    WriteFile(folder / "X.COM", "\xEB\xFE");  // jmp $
    const auto run = testing_support::SignalWhileEmulatorRuns(RUN_QEMU_PATH, {"--timeout", "60", "X.COM", "out"}, folder,
                                                              "qemu-system-i38", GetParam());
    EXPECT_TRUE(run.emulatorSeen);
    ASSERT_TRUE(run.ended) << "still running 10 s after the signal";
    EXPECT_TRUE(WIFSIGNALED(run.waitStatus) && WTERMSIG(run.waitStatus) == GetParam()) << run.waitStatus;
    EXPECT_EQ(run.left, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalToRunQemu, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
