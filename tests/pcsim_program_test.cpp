// pcsim as a user runs it: the report on standard output, the files it is
// asked for, and what it does with odd targets, a failing standard output
// and signals. Each case names what was done and what must follow.
#include <gtest/gtest.h>

#include <regex>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include "program_run.h"

namespace {

using testing_support::FileBytes;
using testing_support::ProgramRun;
using testing_support::RunPcsim;
using testing_support::RunSettings;
using testing_support::ScratchFolder;
using namespace std::chrono_literals;

const std::string ReportStart = "Cursor at row=";
constexpr uid_t Nobody = 65534;

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

mode_t TypeOf(const std::string& path) {
    struct stat facts{};
    return ::lstat(path.c_str(), &facts) == 0 ? facts.st_mode & S_IFMT : 0;
}

TEST(PcsimProgram, BadOptionExitsWithStatus2BeforeRunning) {
    ScratchFolder folder;
    const ProgramRun run = RunPcsim({"--fast", "--memory", "lots"}, folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "pcsim: --memory needs a size in KB from 0 to 65535\n");
}

// "-" as the program is standard input, read whole before the run: here a
// .COM that prints "hi" through DOS and ends with status 7.
TEST(PcsimProgram, TakesTheProgramFromStandardInput) {
    ScratchFolder folder;
    const std::string program = "\xBA\x0C\x01\xB4\x09\xCD\x21\xB8\x07\x4C\xCD\x21hi\r\n$";
    const ProgramRun run = RunPcsim({"--fast", "-"}, folder, RunSettings{.standardInput = program});
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(run.out, "hi\r\n");
    EXPECT_EQ(run.err, "");
    const ProgramRun empty = RunPcsim({"--fast", "-"}, folder, RunSettings{.standardInput = ""});
    EXPECT_EQ(empty.status, 100);
    EXPECT_EQ(empty.err, "pcsim: 'standard input' is empty: there is no program to run\n");
    const ProgramRun invalid = RunPcsim({"--fast", "-"}, folder, RunSettings{.standardInput = "\x0F\x0B"});  // ud2
    EXPECT_EQ(invalid.status, 102);
    EXPECT_EQ(invalid.err.rfind("pcsim: the program from standard input ", 0), 0u) << invalid.err;
    EXPECT_EQ(folder.names(), std::vector<std::string>{});  // no file named "-"
}

TEST(PcsimProgram, UnwritableTraceExitsWithStatus1BeforeRunning) {
    ScratchFolder folder;
    const ProgramRun run = RunPcsim({"--fast", "--trace", "/nonexistent-folder/trace.txt"}, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "pcsim: cannot write the trace '/nonexistent-folder/trace.txt': No such file or directory\n");
}

TEST(PcsimProgram, FastRunPrintsTheReportAndTracesEveryCall) {
    ScratchFolder folder;
    const ProgramRun run = RunPcsim({"--fast", "--memory", "1023", "--trace", "t.txt"}, folder);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("\r\nMemory = 1023KB\r\n"), std::string::npos);
    std::istringstream trace(FileBytes(folder / "t.txt"));
    int pixelWrites = 0, pixelReads = 0, waits = 0;
    for (std::string line; std::getline(trace, line);) {
        pixelWrites += StartsWith(line, "int 10h AX=0C");
        pixelReads += StartsWith(line, "int 10h AX=0D");
        waits += StartsWith(line, "wait ");
    }
    EXPECT_EQ(pixelWrites, 200);
    EXPECT_EQ(pixelReads, 5);
    EXPECT_EQ(waits, 416);  // the firmware's wait, 32 ticks a call
    EXPECT_EQ(folder.names(), std::vector<std::string>{"t.txt"});
}

// The files of one plain run, to compare others with.
class PcsimOutputsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        reference_ = new ScratchFolder;
        const ProgramRun run = RunPcsim({"--fast", "--trace", "t.txt", "--screen", "s.png", "--wav", "m.wav"}, *reference_);
        ASSERT_EQ(run.status, 0);
        report_ = new std::string(run.out);
    }
    static void TearDownTestSuite() {
        delete reference_;
        delete report_;
    }
    static std::string Reference(const std::string& name) { return FileBytes(*reference_ / name); }

    ScratchFolder folder_;
    static inline ScratchFolder* reference_ = nullptr;
    static inline std::string* report_ = nullptr;
};

TEST_F(PcsimOutputsTest, DevNullStaysTheDeviceItIs) {
    for (const char* option : {"--trace", "--screen", "--wav"}) {
        const ProgramRun run = RunPcsim({"--fast", option, "/dev/null"}, folder_);
        EXPECT_EQ(run.status, 0) << option;
        struct stat facts{};
        ASSERT_EQ(::lstat("/dev/null", &facts), 0);
        EXPECT_TRUE(S_ISCHR(facts.st_mode)) << option;
        EXPECT_EQ(facts.st_rdev, makedev(1, 3)) << option;
    }
}

TEST_F(PcsimOutputsTest, AFifoIsWrittenInPlace) {
    const std::string fifo = folder_ / "sound";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string heard;
    std::thread listener([&] { heard = FileBytes(fifo); });
    const ProgramRun run = RunPcsim({"--fast", "--wav", "sound"}, folder_);
    listener.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TypeOf(fifo), S_IFIFO);
    EXPECT_EQ(heard, Reference("m.wav"));
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"sound"});
}

// A FIFO cannot seek, so the WAV is made whole in a temporary file of
// TMPDIR first: with no such folder, pcsim is refused before the run (no
// report), and its reader sees the FIFO closed, empty. TMPDIR is what this
// test is about, so it is set for pcsim alone, and put back at once.
TEST_F(PcsimOutputsTest, AFifoWithNoFolderForItsSpoolIsRefusedBeforeTheRun) {
    const std::string fifo = folder_ / "sound";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = folder_ / "missing";
    std::string heard = "unread";
    std::thread listener([&] { heard = FileBytes(fifo); });
    const char* kept = std::getenv("TMPDIR");
    const std::optional<std::string> before = kept ? std::optional<std::string>(kept) : std::nullopt;
    ::setenv("TMPDIR", missing.c_str(), 1);
    const ProgramRun run = RunPcsim({"--fast", "--wav", "sound"}, folder_);
    before ? ::setenv("TMPDIR", before->c_str(), 1) : ::unsetenv("TMPDIR");
    listener.join();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "pcsim: cannot write the sound 'sound': cannot make a temporary file in " + missing +
                           ": No such file or directory\n");
    EXPECT_EQ(heard, "");
}

TEST_F(PcsimOutputsTest, ASymbolicLinkIsFollowedToItsTarget) {
    std::ofstream(folder_ / "picture.png") << "old";
    std::filesystem::create_symlink("picture.png", folder_ / "link");
    std::filesystem::create_symlink("sub/../made.wav", folder_ / "dangling");
    std::filesystem::create_directory(folder_ / "sub");
    const ProgramRun run = RunPcsim({"--fast", "--screen", "link", "--wav", "dangling"}, folder_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TypeOf(folder_ / "link"), S_IFLNK);
    EXPECT_EQ(FileBytes(folder_ / "picture.png"), Reference("s.png"));
    EXPECT_EQ(TypeOf(folder_ / "dangling"), S_IFLNK);
    EXPECT_EQ(FileBytes(folder_ / "made.wav"), Reference("m.wav"));
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"dangling", "link", "made.wav", "picture.png", "sub"}));
}

TEST_F(PcsimOutputsTest, AReplacedFileKeepsItsPermissions) {
    std::ofstream(folder_ / "t.txt") << "old";
    std::filesystem::permissions(folder_ / "t.txt", std::filesystem::perms(0640));
    const ProgramRun run = RunPcsim({"--fast", "--trace", "t.txt"}, folder_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(std::filesystem::status(folder_ / "t.txt").permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(FileBytes(folder_ / "t.txt"), Reference("t.txt"));
}

// A name as long as a name may be: the temporary's name still fits.
TEST_F(PcsimOutputsTest, ATwoHundredFiftyCharacterNameIsWritten) {
    const std::string name = std::string(246, 'p') + ".png";
    const ProgramRun run = RunPcsim({"--fast", "--screen", name}, folder_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folder_.names(), std::vector<std::string>{name});
    EXPECT_EQ(FileBytes(folder_ / name), Reference("s.png"));
}

// Before the run means nothing on standard output yet.
void ExpectRefusedBeforeTheRun(const ProgramRun& run, const std::string& message) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, message);
}

TEST_F(PcsimOutputsTest, TargetsTheUserMayNotWriteAreRefusedBeforeTheRun) {
    if (!folder_.openToEveryone()) GTEST_SKIP() << "the scratch folder cannot be opened to another user";
    std::ofstream(folder_ / "kept.wav") << "kept";
    std::filesystem::permissions(folder_ / "kept.wav", std::filesystem::perms(0444));
    std::filesystem::create_directory(folder_ / "locked");
    std::filesystem::permissions(folder_ / "locked", std::filesystem::perms(0555));
    const RunSettings asUser{.unprivileged = true};
    ExpectRefusedBeforeTheRun(RunPcsim({"--fast", "--wav", "kept.wav"}, folder_, asUser),
                              "pcsim: cannot write the sound 'kept.wav': Permission denied\n");
    EXPECT_EQ(FileBytes(folder_ / "kept.wav"), "kept");
    ExpectRefusedBeforeTheRun(RunPcsim({"--fast", "--screen", "locked/s.png"}, folder_, asUser),
                              "pcsim: cannot write the screen picture 'locked/s.png': Permission denied\n");
    ExpectRefusedBeforeTheRun(RunPcsim({"--fast", "--trace", "."}, folder_),
                              "pcsim: cannot write the trace '.': it is a folder\n");
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"kept.wav", "locked"}));
}

// rename() in a folder with the sticky bit may not replace another user's
// file, even one the user may write.
TEST_F(PcsimOutputsTest, AnotherUsersFileInAStickyFolderIsRefusedBeforeTheRun) {
    if (::geteuid() != 0) GTEST_SKIP() << "making another user's file needs root";
    if (!folder_.openToEveryone()) GTEST_SKIP() << "the scratch folder cannot be opened to another user";
    std::filesystem::create_directory(folder_ / "shared");
    std::filesystem::permissions(folder_ / "shared", std::filesystem::perms(01777));
    std::ofstream(folder_ / "shared/theirs.png") << "theirs";
    std::filesystem::permissions(folder_ / "shared/theirs.png", std::filesystem::perms(0666));
    ExpectRefusedBeforeTheRun(
        RunPcsim({"--fast", "--screen", "shared/theirs.png"}, folder_, RunSettings{.unprivileged = true}),
        "pcsim: cannot write the screen picture 'shared/theirs.png': another user's file in a folder with the "
        "sticky bit cannot be replaced\n");
    EXPECT_EQ(FileBytes(folder_ / "shared/theirs.png"), "theirs");
}

// A link planted in a shared folder such as /tmp must not lead root to
// replace a file of its own, whatever the machine's fs.protected_symlinks.
TEST_F(PcsimOutputsTest, AnotherUsersLinkInAStickyFolderIsRefusedBeforeTheRun) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    std::filesystem::create_directory(folder_ / "shared");
    std::filesystem::permissions(folder_ / "shared", std::filesystem::perms(01777));
    std::ofstream(folder_ / "mine") << "mine";
    std::filesystem::permissions(folder_ / "mine", std::filesystem::perms(0600));
    std::filesystem::create_symlink("../mine", folder_ / "shared/x.wav");
    ASSERT_EQ(::lchown((folder_ / "shared/x.wav").c_str(), Nobody, Nobody), 0);
    ExpectRefusedBeforeTheRun(RunPcsim({"--fast", "--wav", "shared/x.wav"}, folder_),
                              "pcsim: cannot write the sound 'shared/x.wav': another user's symbolic link in a folder "
                              "with the sticky bit is not followed\n");
    EXPECT_EQ(FileBytes(folder_ / "mine"), "mine");
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"mine", "shared"}));
}

// A file size limit stands in for a full disk: writes past it fail.
TEST_F(PcsimOutputsTest, AFullDiskIsFoundBeforeTheRunOrNamedAfterIt) {
    ExpectRefusedBeforeTheRun(RunPcsim({"--fast", "--trace", "t.txt"}, folder_, RunSettings{.fileSizeLimit = 0}),
                              "pcsim: cannot write the trace 't.txt': File too large\n");
    EXPECT_TRUE(folder_.names().empty());

    // Room for the picture, not for the whole trace: the trace is absent, not cut.
    const ProgramRun run =
        RunPcsim({"--fast", "--trace", "t.txt", "--screen", "s.png"}, folder_, RunSettings{.fileSizeLimit = 16384});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, *report_);
    EXPECT_EQ(run.err, "pcsim: writing the trace 't.txt' failed: File too large\n");
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"s.png"});
}

struct SharedTarget {
    std::string name;
    std::vector<std::string> arguments;
    std::string message;
};

void PrintTo(const SharedTarget& row, std::ostream* out) { *out << row.name; }

class PcsimSharedTargets : public ::testing::TestWithParam<SharedTarget> {};

// Two outputs in one file would leave only the last: refused as a bad
// command line, before anything is made.
TEST_P(PcsimSharedTargets, AreRefusedWithStatus2BeforeTheRun) {
    ScratchFolder folder;
    std::ofstream(folder / "real.wav") << "kept";
    std::filesystem::create_symlink("real.wav", folder / "link");
    RunSettings settings;
    if (GetParam().name == "TheFileStandardOutputGoesTo") settings.standardOutputFile = folder / "real.wav";
    const ProgramRun run = RunPcsim(GetParam().arguments, folder, settings);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, GetParam().message + "\n");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"link", "real.wav"}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PcsimSharedTargets,
    ::testing::Values(
        SharedTarget{"OneNewName", {"--fast", "--screen", "x", "--wav", "x"},
                     "pcsim: the screen picture 'x' and the sound 'x' are the same file"},
        SharedTarget{"TwoSpellingsOfANewName", {"--fast", "--trace", "t", "--wav", "./t"},
                     "pcsim: the trace 't' and the sound './t' are the same file"},
        SharedTarget{"ALinkAndItsTarget", {"--fast", "--screen", "link", "--wav", "real.wav"},
                     "pcsim: the screen picture 'link' and the sound 'real.wav' are the same file"},
        SharedTarget{"TheFileStandardOutputGoesTo", {"--fast", "--trace", "link"},
                     "pcsim: the trace 'link' is the file standard output goes to"}),
    [](const auto& info) { return info.param.name; });

TEST(PcsimStandardOutput, AFullStandardOutputIsAnErrorWithOneMessage) {
    ScratchFolder folder;
    const ProgramRun run = RunPcsim({"--fast"}, folder, RunSettings{.standardOutputFile = "/dev/full"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pcsim: write error: No space left on device\n");
    const ProgramRun help = RunPcsim({"--help"}, folder, RunSettings{.standardOutputFile = "/dev/full"});
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(help.err, "pcsim: write error: No space left on device\n");
}

// The report must not land in the first file pcsim opens, which would
// take the closed descriptor's number.
TEST_F(PcsimOutputsTest, AClosedStandardOutputSpoilsNoFile) {
    for (const auto& [option, name] : {std::pair{"--trace", "t.txt"}, {"--screen", "s.png"}, {"--wav", "m.wav"}}) {
        const ProgramRun run = RunPcsim({"--fast", option, name}, folder_, RunSettings{.standardOutputClosed = true});
        EXPECT_EQ(run.status, 1) << option;
        EXPECT_EQ(run.err, "pcsim: write error: Bad file descriptor\n") << option;
        EXPECT_EQ(FileBytes(folder_ / name), Reference(name)) << option;
    }
}

// A FIFO is opened directly, so it would be the first to take the closed
// descriptor's number.
TEST_F(PcsimOutputsTest, AClosedStandardOutputSpoilsNoFifo) {
    const std::string fifo = folder_ / "sound";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string heard;
    std::thread listener([&] { heard = FileBytes(fifo); });
    const ProgramRun run = RunPcsim({"--fast", "--wav", "sound"}, folder_, RunSettings{.standardOutputClosed = true});
    listener.join();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pcsim: write error: Bad file descriptor\n");
    EXPECT_EQ(heard, Reference("m.wav"));
}

// With standard error closed too, the closing message goes nowhere rather
// than into the trace.
TEST_F(PcsimOutputsTest, ClosedStandardOutputAndErrorSpoilNoFile) {
    const ProgramRun run = RunPcsim({"--fast", "--trace", "t.txt"}, folder_,
                                    RunSettings{.standardOutputClosed = true, .standardErrorClosed = true});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(FileBytes(folder_ / "t.txt"), Reference("t.txt"));
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"t.txt"});
}

class PcsimSignals : public ::testing::TestWithParam<int> {};

// Real time with every output: the signal comes as the report begins,
// seconds before the run would end; every output is written up to there.
TEST_P(PcsimSignals, EndTheRunWith128PlusTheSignalAndKeepTheOutputs) {
    ScratchFolder folder;
    const ProgramRun run =
        RunPcsim({"--no-sound", "--no-window", "--trace", "t.txt", "--screen", "s.png", "--wav", "m.wav"}, folder,
                 RunSettings{.signalOnFirstOutput = GetParam()});
    EXPECT_FALSE(run.signalled);
    EXPECT_EQ(run.status, 128 + GetParam());
    EXPECT_TRUE(StartsWith(run.out, ReportStart));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"m.wav", "s.png", "t.txt"}));
    const std::string trace = FileBytes(folder / "t.txt");
    const std::string last = trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
    EXPECT_TRUE(std::regex_match(last, std::regex("stopped \\(clock [0-9]+ us\\): status " +
                                                   std::to_string(128 + GetParam()) + ", signal " +
                                                   std::to_string(GetParam()) + " \\(SIG" + sigabbrev_np(GetParam()) +
                                                   "\\)\n")))
        << last;
}

INSTANTIATE_TEST_SUITE_P(Rows, PcsimSignals, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// What a run waits for when the signal comes, with outputs asked for.
struct Waiting {
    std::string name;
    // Makes what the run waits on; returns a descriptor the test holds
    // during the run (or -1).
    int (*prepare)(const ScratchFolder&);
    std::vector<std::string> arguments;
    std::vector<std::string> made;  // what the folder holds after
    bool reported = false;  // whether the run's report comes before the wait
};

void PrintTo(const Waiting& row, std::ostream* out) { *out << row.name; }

int MakeFifo(const std::string& path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return -1;
}

const Waiting LongWait{"AWaitOf71Minutes",
                       [](const ScratchFolder& folder) {
                           // mov ah, 86h; mov cx, FFFFh; mov dx, FFFFh; int 15h; int 20h
                           std::ofstream(folder / "WAIT.COM") << "\xB4\x86\xB9\xFF\xFF\xBA\xFF\xFF\xCD\x15\xCD\x20";
                           return -1;
                       },
                       {"--no-sound", "--no-window", "--trace", "t.txt", "--screen", "s.png", "--wav", "m.wav",
                        "WAIT.COM"},
                       {"WAIT.COM", "m.wav", "s.png", "t.txt"}};
const Waiting ProgramFifo{"TheWriterOfAProgramFifo",
                          [](const ScratchFolder& folder) { return MakeFifo(folder / "P.COM"); },
                          {"--fast", "--trace", "t.txt", "P.COM"}, {"P.COM"}};
const Waiting OutputFifo{"TheReaderOfAnOutputFifo",
                         [](const ScratchFolder& folder) { return MakeFifo(folder / "f.wav"); },
                         {"--fast", "--trace", "t.txt", "--wav", "f.wav"}, {"f.wav"}};
// The sound is larger than the FIFO holds; it is the last output written.
const Waiting UnreadFifo{"RoomInAnOutputFifoNobodyReads",
                         [](const ScratchFolder& folder) {
                             MakeFifo(folder / "f.wav");
                             return ::open((folder / "f.wav").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                         },
                         {"--fast", "--wav", "f.wav"}, {"f.wav"}, true};

class PcsimSignalsInAWait : public ::testing::TestWithParam<std::tuple<Waiting, int>> {};

// The signal comes well into the wait; the run ends at once all the same
// (a run that ignored it would be killed a few seconds on, and fail), with
// the outputs of a run that had begun, and no output a FIFO still awaited.
TEST_P(PcsimSignalsInAWait, EndTheRunWith128PlusTheSignalAndKeepWhatRan) {
    const auto& [waiting, signal] = GetParam();
    ScratchFolder folder;
    const int held = waiting.prepare(folder);
    const ProgramRun run =
        RunPcsim(waiting.arguments, folder, RunSettings{.signalAfter = RunSettings::TimedSignal{signal, 300ms}});
    if (held >= 0) ::close(held);
    EXPECT_FALSE(run.signalled);
    EXPECT_EQ(run.status, 128 + signal);
    EXPECT_EQ(StartsWith(run.out, ReportStart), waiting.reported);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(folder.names(), waiting.made);
}

INSTANTIATE_TEST_SUITE_P(Rows, PcsimSignalsInAWait,
                         ::testing::Combine(::testing::Values(LongWait, ProgramFifo, OutputFifo, UnreadFifo),
                                            ::testing::Values(SIGINT, SIGTERM, SIGHUP)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_" + sigabbrev_np(std::get<1>(info.param));
                         });

}  // namespace
