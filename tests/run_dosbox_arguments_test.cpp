// scripts/run_dosbox.sh: its command line, refused with status 2 before
// DOSBox starts, and a program that cannot be a .COM, refused with status
// 100; then small programs in DOSBox, whose every byte is given here (each
// run takes under a second): the program's status passed through and its
// output kept whatever the status, the time limit, and signals that must
// end the script and DOSBox at once. The runs in DOSBox are skipped, saying
// why, where dosbox is not installed. Last, every script of the checkout
// has its run bit, so that it runs as the documentation shows it.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

// Expected text for both outcomes that print a usage line: a refusal writes it to standard error
// after "usage: ", help to standard output after "Usage: ". The tests pass a command line through
// RunDosbox and compare status and streams exactly, so a new option in the script needs the same
// wording here.
const std::string Synopsis =
    "run_dosbox.sh [--machine TYPE] [--cycles CYCLES] [--core CORE] [--sound FILE.raw] [--timeout SECONDS] PROGRAM.COM "
    "OUTPUT";

// The script's path goes first and the arguments follow in order, so bash reads the script as a
// file and it needs no execute permission.
ProgramRun RunDosbox(const std::vector<std::string>& arguments, const ScratchFolder& folder) {
    std::vector<std::string> words{RUN_DOSBOX_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return RunProgram("/bin/bash", words, folder);
}

// One row of the refusal table. GoogleTest builds the test's name from name, so it must be unique
// among the rows and hold only letters and digits.
struct BadCommandLine {
    std::string name;
    std::vector<std::string> arguments;
    std::string reason;  // after "run_dosbox: "
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadCommandLine; without it a failure would show the row as raw bytes.
void PrintTo(const BadCommandLine& line, std::ostream* out) { *out << line.name; }

class RunDosboxRefuses : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(RunDosboxRefuses, WithStatus2BeforeDosboxStarts) {
    ScratchFolder folder;
    std::ofstream(folder / "X.COM", std::ios::binary) << '\xC3';
    const ProgramRun run = RunDosbox(GetParam().arguments, folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "run_dosbox: " + GetParam().reason + "\nusage: " + Synopsis + "\n");
    // The folder must hold the program alone: neither OUTPUT nor a leftover working file may
    // appear after a refusal.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"X.COM"});
}

const std::string MachineError =
    "--machine needs one of hercules, cga, tandy, pcjr, ega, vgaonly, svga_s3, svga_et3000, svga_et4000, "
    "svga_paradise, vesa_nolfb, vesa_oldvbe";
// Zero is refused with this text too, although it is a whole number: see the row CyclesZero.
const std::string CyclesError = "--cycles needs auto, max or a whole number";
const std::string CoreError = "--core needs auto, dynamic, normal or simple";
const std::string TimeoutError = "--timeout needs a number of seconds above 0";

// Options may follow the two names: in CoreWithoutValue, X.COM and out are taken first, and --core
// then fails for want of a value, not as a third name.
INSTANTIATE_TEST_SUITE_P(
    Rows, RunDosboxRefuses,
    ::testing::Values(
        BadCommandLine{"UnknownMachine", {"--machine", "bogus", "X.COM", "out"}, MachineError},
        BadCommandLine{"MachineOfAnotherDosbox", {"--machine=vga", "X.COM", "out"}, MachineError},
        BadCommandLine{"CyclesWord", {"--cycles", "fast", "X.COM", "out"}, CyclesError},
        BadCommandLine{"CyclesZero", {"--cycles=0", "X.COM", "out"}, CyclesError},
        BadCommandLine{"CoreOfAnotherDosbox", {"--core", "full", "X.COM", "out"}, CoreError},
        BadCommandLine{"CoreWithoutValue", {"X.COM", "out", "--core"}, "--core needs a value"},
        BadCommandLine{"TimeoutZero", {"--timeout", "0", "X.COM", "out"}, TimeoutError},
        BadCommandLine{"TimeoutNegative", {"--timeout=-5", "X.COM", "out"}, TimeoutError},
        BadCommandLine{"TimeoutWithoutValue", {"X.COM", "out", "--timeout"}, "--timeout needs a value"},
        BadCommandLine{"SoundWithoutName", {"--sound=", "X.COM", "out"}, "--sound needs a file name"},
        BadCommandLine{"UnknownOption", {"--speed", "X.COM", "out"}, "unknown option '--speed'"},
        BadCommandLine{"NoOutput", {"X.COM"}, "two names expected, PROGRAM.COM and OUTPUT; 1 given"},
        BadCommandLine{"ThreeNames", {"X.COM", "out", "more"}, "two names expected, PROGRAM.COM and OUTPUT; 3 given"},
        BadCommandLine{"EmptyOutput", {"X.COM", ""}, "PROGRAM.COM and OUTPUT need names"},
        BadCommandLine{"HelpWithValue", {"--help=yes"}, "--help takes no value"}),
    [](const auto& info) { return info.param.name; });

// Every option in both spellings, accepted: the run then stops at the
// missing program (status 100), still before DOSBox.
TEST(RunDosboxArguments, AcceptsEachOptionWithItsValueEitherWay) {
    ScratchFolder folder;
    const ProgramRun run =
        RunDosbox({"--machine=hercules", "--cycles", "max", "--timeout=2.5", "--sound", "s.raw", "--cycles=12000",
                   "--core=dynamic", "--core", "normal", "--", "-missing.COM", "out"},
                  folder);
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.err, "run_dosbox: -missing.COM is not built: run make dos (make test builds it first)\n");
}

TEST(RunDosboxArguments, HelpGoesToStandardOutputWithStatus0) {
    ScratchFolder folder;
    for (const std::string option : {"--help", "-h"}) {
        const ProgramRun run = RunDosbox({option}, folder);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // rfind with position 0 can match only at the start, so the help must begin with the
        // synopsis while the text after it stays free.
        EXPECT_EQ(run.out.rfind("Usage: " + Synopsis + "\n", 0), 0u) << run.out;
    }
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A .COM holds 65,280 bytes at most (FF00h: from offset 100h to the
// segment's end); nothing is left behind.
TEST(RunDosboxArguments, AProgramThatCannotBeAComIsRefusedWithStatus100) {
    ScratchFolder folder;
    WriteFile(folder / "EMPTY.COM", "");
    WriteFile(folder / "LARGE.COM", std::string(65281, '\x90'));
    const ProgramRun empty = RunDosbox({"EMPTY.COM", "out"}, folder);
    EXPECT_EQ(empty.status, 100);
    EXPECT_EQ(empty.err, "run_dosbox: EMPTY.COM is empty\n");
    const ProgramRun large = RunDosbox({"LARGE.COM", "out"}, folder);
    EXPECT_EQ(large.status, 100);
    EXPECT_EQ(large.err, "run_dosbox: LARGE.COM is too large for a .COM (65,280 bytes at most)\n");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"EMPTY.COM", "LARGE.COM"}));
}

bool DosboxInstalled() { return std::system("command -v dosbox >/dev/null") == 0; }

// A program run in DOSBox: its bytes, and what the run must give.
struct DosboxCase {
    std::string name;
    std::string bytes;
    std::vector<std::string> options;
    int status;
    std::string output;  // what the program wrote to standard output
    std::string error;   // the script's standard error
};

// ret, then zeros up to 65,280 bytes.
std::string LargestCom() {
    std::string bytes(65280, '\0');
    bytes[0] = '\xC3';
    return bytes;
}

void PrintTo(const DosboxCase& row, std::ostream* out) { *out << row.name; }

class ProgramInDosbox : public ::testing::TestWithParam<DosboxCase> {};

TEST_P(ProgramInDosbox, EndsAsItsStatusSays) {
    if (!DosboxInstalled()) GTEST_SKIP() << "dosbox is not installed (make deps installs it)";
    ScratchFolder folder;
    WriteFile(folder / "X.COM", GetParam().bytes);
    std::vector<std::string> arguments = GetParam().options;
    arguments.insert(arguments.end(), {"X.COM", "out"});
    const ProgramRun run = RunDosbox(arguments, folder);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, GetParam().error);
    EXPECT_EQ(testing_support::FileBytes(folder / "out"), GetParam().output);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"X.COM", "out"}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProgramInDosbox,
    ::testing::Values(
        // ret: to the prefix's int 20h through the zero word on the stack
        DosboxCase{"NearReturnIsStatus0", "\xC3", {}, 0, "", ""},
        // the same, as large as a .COM may be
        DosboxCase{"TheLargestCom", LargestCom(), {}, 0, "", ""},
        // mov dx,10Ch; mov ah,9; int 21h; mov ax,4CC8h; int 21h; "hi", CR, LF, "$"
        DosboxCase{"TheStatusIsPassedThroughAndTheOutputKept",
                   "\xBA\x0C\x01\xB4\x09\xCD\x21\xB8\xC8\x4C\xCD\x21hi\r\n$",
                   {},
                   200,
                   "hi\r\n",
                   "run_dosbox: X.COM ended with exit status 200\n"},
        // mov dx,109h; mov ah,9; int 21h; jmp $; "hi", CR, LF, "$"
        DosboxCase{"TheTimeLimitKeepsTheOutput",
                   "\xBA\x09\x01\xB4\x09\xCD\x21\xEB\xFEhi\r\n$",
                   {"--timeout", "2"},
                   124,
                   "hi\r\n",
                   "run_dosbox: X.COM did not finish within 2 s\n"}),
    [](const auto& info) { return info.param.name; });

// The run's folder, mounted as C: and holding the sound, lies in TMPDIR,
// whatever characters its name holds; it is removed after.
TEST(ProgramInDosbox, RunsInATemporaryFolderOfAnyName) {
    if (!DosboxInstalled()) GTEST_SKIP() << "dosbox is not installed (make deps installs it)";
    ScratchFolder folder;
    const std::string temporary = folder / "a b,c'd\"e\\f";
    std::filesystem::create_directory(temporary);
    WriteFile(folder / "X.COM", "\xB2\x41\xB4\x02\xCD\x21\xC3");  // mov dl,'A'; mov ah,2; int 21h; ret
    const ProgramRun run = RunProgram(
        "/usr/bin/env", {"TMPDIR=" + temporary, "/bin/bash", RUN_DOSBOX_PATH, "--sound", "s.raw", "X.COM", "out"}, folder);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testing_support::FileBytes(folder / "out"), "A");
    EXPECT_FALSE(testing_support::FileBytes(folder / "s.raw").empty());
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

class SignalToRunDosbox : public ::testing::TestWithParam<int> {};

// DOSBox runs a program that never ends, with the time limit a minute away.
TEST_P(SignalToRunDosbox, EndsTheScriptAndDosboxAtOnce) {
    if (!DosboxInstalled()) GTEST_SKIP() << "dosbox is not installed (make deps installs it)";
    ScratchFolder folder;
    WriteFile(folder / "X.COM", "\xEB\xFE");  // jmp $
    const auto run = testing_support::SignalWhileEmulatorRuns(RUN_DOSBOX_PATH, {"--timeout", "60", "X.COM", "out"},
                                                              folder, "dosbox", GetParam());
    EXPECT_TRUE(run.emulatorSeen);
    ASSERT_TRUE(run.ended) << "still running 10 s after the signal";
    EXPECT_TRUE(WIFSIGNALED(run.waitStatus) && WTERMSIG(run.waitStatus) == GetParam()) << run.waitStatus;
    EXPECT_EQ(run.left, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalToRunDosbox, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The scripts a reader runs by their names: every file of scripts/, bench/
// and fuzz/ that starts with "#!" may be run (command_line.sh has none: it
// is sourced). A checkout has the bit its git index gives each file.
TEST(Scripts, EveryScriptHasItsRunBit) {
    const std::filesystem::path checkout = std::filesystem::path(RUN_DOSBOX_PATH).parent_path().parent_path();
    int scripts = 0;
    for (const char* folder : {"scripts", "bench", "fuzz"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(checkout / folder)) {
            if (!entry.is_regular_file()) continue;
            char start[2] = {};
            std::ifstream(entry.path(), std::ios::binary).read(start, 2);
            if (start[0] != '#' || start[1] != '!') continue;
            ++scripts;
            struct stat facts{};
            ASSERT_EQ(::stat(entry.path().c_str(), &facts), 0);
            EXPECT_TRUE(facts.st_mode & S_IXUSR) << entry.path() << " has no run bit";
        }
    }
    EXPECT_GE(scripts, 2) << "run_dosbox.sh and run_qemu.sh at least";
}

// As docs/dos-build.md shows it: by its name, not through bash.
TEST(Scripts, RunDosboxRunsByItsName) {
    ScratchFolder folder;
    const ProgramRun run = RunProgram(RUN_DOSBOX_PATH, {"--help"}, folder);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Usage: " + Synopsis + "\n", 0), 0u) << run.out;
}

}  // namespace
