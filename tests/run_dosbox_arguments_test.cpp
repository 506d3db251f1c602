// scripts/run_dosbox.sh's command line: a bad one is refused with status 2,
// the reason and the synopsis, before DOSBox is started. None of these runs
// DOSBox: a program that would run is there, a single `ret`, so a check
// that let a bad line through would end with status 0 and an OUTPUT.
#include <gtest/gtest.h>

#include <fstream>

#include "program_run.h"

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
// missing program (status 1), still before DOSBox.
TEST(RunDosboxArguments, AcceptsEachOptionWithItsValueEitherWay) {
    ScratchFolder folder;
    // --cycles and --core appear twice, once in each spelling, so repeating an option must be
    // accepted. The "--" ends the options; without it -missing.COM would be read as one.
    const ProgramRun run =
        RunDosbox({"--machine=hercules", "--cycles", "max", "--timeout=2.5", "--sound", "s.raw", "--cycles=12000",
                   "--core=dynamic", "--core", "normal", "--", "-missing.COM", "out"},
                  folder);
    EXPECT_EQ(run.status, 1);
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

}  // namespace
