// How a DOS program's run ends on the simulated PC: by the program's own
// choice, with its status, or stopped by pcsim with one line naming what
// happened and where, a status of its own and no output file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "cpu/run_end.h"
#include "pcsim_process.h"

namespace {

using namespace std::string_literals;

struct ProgramEnd {
    const char* name;
    std::string bytes;
    std::string options;
    int status;
    std::string out, err;
    std::string traceLine;  // the last line of the trace, if any
};

void PrintTo(const ProgramEnd& end, std::ostream* out) { *out << end.name; }

class ProgramEnds : public ::testing::TestWithParam<ProgramEnd> {};

TEST_P(ProgramEnds, WithTheProgramsStatusAndOutput) {
    const ProgramEnd& end = GetParam();
    ScratchFolder scratch;
    const std::string program = scratch / "P.COM", trace = scratch / "t.txt";
    WriteBytes(program, end.bytes);
    const PcsimRun run = RunPcsimWords(scratch, "--fast --trace " + trace + " " + end.options + " " + program);
    EXPECT_EQ(run.status, end.status) << run.err;
    EXPECT_EQ(run.out, end.out);
    EXPECT_EQ(run.err, end.err);
    const std::string text = ReadBytes(trace);
    EXPECT_EQ(text.empty() ? "" : text.substr(text.rfind('\n', text.size() - 2) + 1), end.traceLine);
}

const std::string SiIsKept =  // exit status 0 if int 12h keeps SI, 1 if not
    "\xBE\x34\x12"s      // mov si, 1234h
    "\xCD\x12"s          // int 12h
    "\x3D\x80\x02"s      // cmp ax, 640
    "\x75\x0B"s          // jne changed
    "\x81\xFE\x34\x12"s  // cmp si, 1234h
    "\x75\x05"s          // jne changed
    "\xB8\x00\x4C"s      // mov ax, 4C00h
    "\xCD\x21"s          // int 21h
    "\xB8\x01\x4C"s      // changed: mov ax, 4C01h
    "\xCD\x21"s;         // int 21h
const std::string EsAndDirectionFlag =  // exit status 4 if int 12h sets the direction flag, plus 1 if it changes ES
    "\xFC"s          // cld
    "\xCD\x12"s      // int 12h
    "\x9C\x58"s      // pushf; pop ax
    "\x25\x00\x04"s  // and ax, 0400h: the direction flag
    "\x88\xE0"s      // mov al, ah
    "\x8C\xC3"s      // mov bx, es
    "\x8C\xC9"s      // mov cx, cs
    "\x39\xCB"s      // cmp bx, cx
    "\x74\x02"s      // je kept
    "\x0C\x01"s      // or al, 1
    "\xB4\x4C"s      // kept: mov ah, 4Ch
    "\xCD\x21"s;     // int 21h
// The colour adapter's 16 KiB repeat through B8000h to BFFFFh: each program
// writes a byte through one copy and ends with the byte read through the other.
const std::string SecondCopyWritesFirst =
    "\xB8\x00\xB8"s              // mov ax, 0B800h
    "\x8E\xC0"s                  // mov es, ax
    "\x26\xC6\x06\x00\x40\x5A"s  // mov byte [es:4000h], 5Ah
    "\x26\xA0\x00\x00"s          // mov al, [es:0000h]
    "\xB4\x4C\xCD\x21"s;         // mov ah, 4Ch; int 21h
const std::string FirstCopyShowsInSecond =
    "\xB8\x00\xB8"s              // mov ax, 0B800h
    "\x8E\xC0"s                  // mov es, ax
    "\x26\xC6\x06\xFF\x3F\x21"s  // mov byte [es:3FFFh], 21h
    "\x26\xA0\xFF\x7F"s          // mov al, [es:7FFFh]: linear BFFFFh
    "\xB4\x4C\xCD\x21"s;         // mov ah, 4Ch; int 21h
// Past the window, from C0000h, nothing answers: a read gives FFh, and a
// write ends nothing.
const std::string NothingAnswersPastTheWindow =
    "\xB8\x00\xB8"s              // mov ax, 0B800h
    "\x8E\xC0"s                  // mov es, ax
    "\x26\xC6\x06\x00\x80\x5A"s  // mov byte [es:8000h], 5Ah: linear C0000h
    "\x26\xA0\xFF\xFF"s          // mov al, [es:FFFFh]: linear C7FFFh
    "\xB4\x4C\xCD\x21"s;         // mov ah, 4Ch; int 21h
// The monochrome adapter's 4 KiB repeat through B0000h to B7FFFh.
const std::string MonochromeCopyWritesFirst =
    "\xB8\x00\xB7"s              // mov ax, 0B700h
    "\x8E\xC0"s                  // mov es, ax
    "\x26\xC6\x06\xFF\x0F\x3C"s  // mov byte [es:0FFFh], 3Ch: linear B7FFFh, the eighth copy's last byte
    "\xB8\x00\xB0\x8E\xC0"s      // mov ax, 0B000h; mov es, ax
    "\x26\xA0\xFF\x0F"s          // mov al, [es:0FFFh]: the first copy's
    "\xB4\x4C\xCD\x21"s;         // mov ah, 4Ch; int 21h
// Nothing keeps what is written there either, up to the ROM at F0000h.
const std::string WriteAtC0000hIsLost =
    "\xB8\x00\xC0"s              // mov ax, 0C000h
    "\x8E\xC0"s                  // mov es, ax
    "\x26\xC6\x06\x00\x00\x5A"s  // mov byte [es:0000h], 5Ah
    "\x26\xA0\x00\x00"s          // mov al, [es:0000h]
    "\xB4\x4C\xCD\x21"s;         // mov ah, 4Ch; int 21h
const std::string WordBelowTheRomIsLost =
    "\xB8\x00\xEF"s              // mov ax, 0EF00h
    "\x8E\xC0"s                  // mov es, ax
    "\x26\xC7\x06\xFE\x0F\x34\x12"s  // mov word [es:0FFEh], 1234h: linear EFFFEh
    "\x26\xA1\xFE\x0F"s          // mov ax, [es:0FFEh]
    "\x2D\xFF\xFE"s              // sub ax, 0FEFFh: 0100h when both bytes read FFh
    "\x86\xE0"s                  // xchg ah, al
    "\xB4\x4C\xCD\x21"s;         // mov ah, 4Ch; int 21h
// int 15h C0h: ES:BX is the configuration table; its third byte, the model.
const std::string ConfigurationTableModel =
    "\xB4\xC0\xCD\x15"s          // mov ah, C0h; int 15h
    "\x26\x8A\x47\x02"s          // mov al, es:[bx+2]
    "\xB4\x4C\xCD\x21"s;         // mov ah, 4Ch; int 21h
const std::string MemorySizeCall = "int 12h AX=0000 BX=0000 CX=0000 DX=0000 -> AX=0280 BX=0000 CX=0000 DX=0000\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramEnds,
    ::testing::Values(
        ProgramEnd{"TerminateWithStatus", "\xB8\x07\x4C\xCD\x21"s, "", 7, "", "", ""},
        ProgramEnd{"Int20h", "\xCD\x20"s, "", 0, "", "", ""},
        ProgramEnd{"NearReturnToOffsetZero", "\xC3"s, "", 0, "", "", ""},
        ProgramEnd{"StringOutput", "\xBA\x08\x01\xB4\x09\xCD\x21\xC3Hi\r\n$"s, "", 0, "Hi\r\n", "",
                   "int 21h AX=0900 BX=0000 CX=0000 DX=0108 -> AX=0924 BX=0000 CX=0000 DX=0108 text \"Hi\\r\\n\"\n"},
        ProgramEnd{"WriteToStandardOutput", "\xBA\x0E\x01\xB9\x03\x00\xBB\x01\x00\xB4\x40\xCD\x21\xC3ok\n"s, "", 0,
                   "ok\n", "",
                   "int 21h AX=4000 BX=0001 CX=0003 DX=010E -> AX=0003 BX=0001 CX=0003 DX=010E text \"ok\\n\"\n"},
        ProgramEnd{"WriteToStandardError", "\xBA\x0E\x01\xB9\x03\x00\xBB\x02\x00\xB4\x40\xCD\x21\xC3ok\n"s, "", 0, "",
                   "ok\n",
                   "int 21h AX=4000 BX=0002 CX=0003 DX=010E -> AX=0003 BX=0002 CX=0003 DX=010E text \"ok\\n\"\n"},
        // jmp FFFEh: add [bx+si], al there, then IP wraps to the PSP's int 20h.
        ProgramEnd{"IpWrapsAtTheSegmentsEnd", "\xE9\xFB\xFE"s, "", 0, "", "", ""},
        // A nop, then pairs of zero bytes up to the one at FFFFh, which takes
        // its second byte from offset 0 (add ch, cl); the PSP's bytes from
        // offset 1 run on to its int 21h at offset 50h, function 00h.
        // nops, in al, 61h; and al, 10h; exit with AL: the in sees the time
        // of the instructions up to it (4 of 3.5619 us, before the refresh
        // bit's first change at 15.0855 us; 5, after it), not of its block.
        ProgramEnd{"PortSeesTheTimeOfTheInstructionsBeforeIt", "\x90\x90\x90\xE4\x61\x24\x10\xB4\x4C\xCD\x21"s, "", 0,
                   "", "", "in  61h 20\n"},
        ProgramEnd{"PortSeesTheTimeOfOneMoreInstruction", "\x90\x90\x90\x90\xE4\x61\x24\x10\xB4\x4C\xCD\x21"s, "",
                   0x10, "", "", "in  61h 30\n"},
        ProgramEnd{"FirmwareKeepsSi", SiIsKept, "", 0, "", "", MemorySizeCall},
        // Ten of the firmware's longest waits: 11.9 hours of the clock, at once.
        ProgramEnd{"TheLongestWaitsTakeNoRealTime",
                   "\xBE\x0A\x00\xB4\x86\xB9\xFF\xFF\xBA\xFF\xFF\xCD\x15\x4E\x75\xF3\xCD\x20"s, "--no-instruction-time", 0, "", "",
                   "wait 4297443359 us (clock 42974433594 us)\n"},
        ProgramEnd{"ScreenMemoryRepeatsFromB800_4000", SecondCopyWritesFirst, "", 0x5A, "", "", ""},
        ProgramEnd{"ScreenMemoryRepeatsUpToBFFFFh", FirstCopyShowsInSecond, "", 0x21, "", "", ""},
        ProgramEnd{"NothingAnswersFromC0000h", NothingAnswersPastTheWindow, "", 0xFF, "", "", ""},
        ProgramEnd{"TheConfigurationTableGivesTheAtsModel", ConfigurationTableModel, "", 0xFC, "", "",
                   "int 15h AX=C000 BX=0000 CX=0000 DX=0000 -> AX=0000 BX=E6F5 CX=0000 DX=0000\n"},
        ProgramEnd{"MonochromeMemoryRepeatsUpToB7FFFh", MonochromeCopyWritesFirst, "--display mono", 0x3C, "", "",
                   ""},
        ProgramEnd{"AWriteAtC0000hIsLost", WriteAtC0000hIsLost, "", 0xFF, "", "", ""},
        ProgramEnd{"AWordWrittenBelowTheRomIsLost", WordBelowTheRomIsLost, "", 0x01, "", "", ""},
        ProgramEnd{"StrictFirmwareChangesSiAndKeepsAx", SiIsKept, "--strict-firmware", 1, "", "", MemorySizeCall},
        ProgramEnd{"FirmwareKeepsEsAndTheDirectionFlag", EsAndDirectionFlag, "", 0, "", "", MemorySizeCall},
        ProgramEnd{"StrictFirmwareChangesEsAndSetsTheDirectionFlag", EsAndDirectionFlag, "--strict-firmware", 5, "", "",
                   MemorySizeCall}));

// A program pcsim must end: the file, if any, is written into the scratch
// folder as P.COM ("{}" in the message stands for its path).
struct BadProgram {
    const char* name;
    enum { File, Missing, Folder } kind;
    std::string bytes;
    std::string options;
    int status;
    std::string message;
};

void PrintTo(const BadProgram& bad, std::ostream* out) { *out << bad.name; }

class BadPrograms : public ::testing::TestWithParam<BadProgram> {};

// Every output asked for is written up to the stop, the trace ending with
// why; a program that could not be loaded runs nothing and leaves nothing.
TEST_P(BadPrograms, EndWithOneLineAStatusOfTheirOwnAndKeepTheirOutputs) {
    const BadProgram& bad = GetParam();
    ScratchFolder scratch;
    const std::string program = scratch / "P.COM";
    if (bad.kind == BadProgram::File) WriteBytes(program, bad.bytes);
    if (bad.kind == BadProgram::Folder) std::filesystem::create_directory(program);
    const PcsimRun run = RunPcsimWords(scratch, "--fast --trace " + scratch / "t.txt" + " --screen " + scratch / "s.png" +
                                        " --wav " + scratch / "w.wav" + " " + bad.options + " " + program);
    std::string message = bad.message;
    message.replace(message.find("{}"), 2, program);
    EXPECT_EQ(run.status, bad.status);
    EXPECT_EQ(run.err, "pcsim: " + message + "\n");
    EXPECT_EQ(run.out, "");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        if (entry.path() != program) left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    if (bad.status == dos::CannotLoad) {
        EXPECT_EQ(left, std::vector<std::string>{});
        return;
    }
    EXPECT_EQ(left, (std::vector<std::string>{"s.png", "t.txt", "w.wav"}));
    const std::string trace = ReadBytes(scratch / "t.txt");
    const std::string problem = message.substr(program.size() + 1);
    const std::string last = trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
    const std::string reason = "): status " + std::to_string(bad.status) + ", " + problem + "\n";
    EXPECT_EQ(last.rfind("stopped (clock ", 0), 0u) << last;
    EXPECT_TRUE(last.size() > reason.size() && last.compare(last.size() - reason.size(), reason.size(), reason) == 0)
        << last;
}

const std::string LoadedAt = "{} at 1000:";

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPrograms,
    ::testing::Values(
        BadProgram{"Missing", BadProgram::Missing, "", "", 100, "cannot read '{}': No such file or directory"},
        BadProgram{"Unreadable", BadProgram::Folder, "", "", 100, "cannot read '{}': Is a directory"},
        BadProgram{"Empty", BadProgram::File, "", "", 100, "'{}' is empty: there is no program to run"},
        BadProgram{"TooLarge", BadProgram::File, std::string(65281, '\x90'), "", 100,
                   "'{}' is larger than a .COM can be (65280 bytes at most)"},
        // nop to FFFFh, then on through the program segment prefix as DOS
        // fills it, to the job file table's closed handles.
        BadProgram{"OneByteRunsAcrossTheSegmentsEndIntoThePrefix", BadProgram::File, "\x90"s, "", 102,
                   LoadedAt + "001E: invalid opcode (exception 6), bytes FF FF FF FF"},
        // int 18h: the ROM's BASIC, which an AT's firmware starts; this one has none.
        BadProgram{"InterruptNotProvided", BadProgram::File, "\xCD\x18"s, "", 101,
                   LoadedAt + "0100: int 18h function 00h (AH) is not provided by the simulated PC"},
        BadProgram{"DosFunctionNotProvided", BadProgram::File, "\xB4\x3D\xCD\x21"s, "", 101,
                   LoadedAt + "0102: int 21h function 3Dh (AH) is not provided by the simulated PC"},
        BadProgram{"WriteToAFile", BadProgram::File, "\xBB\x05\x00\xB4\x40\xCD\x21"s, "", 101,
                   LoadedAt + "0105: int 21h function 40h to handle 5 is not provided (only 1, standard output, "
                              "and 2, standard error)"},
        BadProgram{"StringWithoutEnd", BadProgram::File, "\xBA\x00\x00\xB4\x09\xCD\x21"s, "", 101,
                   LoadedAt + "0105: int 21h function 09h finds no \"$\" in the 64 KiB of segment 1000h"},
        BadProgram{"InvalidInstruction", BadProgram::File, "\x90\x0F\x0B"s, "", 102,
                   LoadedAt + "0101: invalid opcode (exception 6), bytes 0F 0B 00 00"},
        // jmp far cx: a register cannot hold a far address. Unicorn 2.0.1
        // aborts on it as it translates, after printing a line of its own;
        // pcsim lands the abort and keeps the line.
        BadProgram{"InstructionTheEmulatorCannotTranslate", BadProgram::File, "\x90\xFF\xE9"s, "", 102,
                   LoadedAt + "0100: the code from here holds an invalid instruction that the emulator cannot "
                              "translate"},
        BadProgram{"DivisionByZero", BadProgram::File, "\x31\xC9\xF7\xF1"s, "", 103,
                   LoadedAt + "0102: divide overflow: division by zero or a quotient too large (DOS says "
                              "\"Divide overflow\")"},
        BadProgram{"WriteOutsideMemory", BadProgram::File, "\xB8\x00\xF0\x8E\xD8\xC6\x06\x00\x00\x01"s, "", 104,
                   LoadedAt + "0105: write outside the PC's memory, at linear address F0000h"},
        // A0000h is past the 640 KiB, where a VGA's memory would be.
        BadProgram{"JumpOutsideMemory", BadProgram::File, "\xEA\x00\x00\x00\xA0"s, "", 104,
                   "{} at A000:0000: fetch outside the PC's memory, at linear address A0000h"},
        // Nothing answers at D0000h (no adapter's ROM, no memory): the
        // processor would read FFh FFh there.
        BadProgram{"JumpWhereNothingAnswers", BadProgram::File, "\xEA\x00\x00\x00\xD0"s, "", 102,
                   "{} at D000:0000: invalid opcode (exception 6), bytes FF FF FF FF (nothing answers at linear "
                   "address D0000h)"},
        // cli; hlt
        BadProgram{"Halt", BadProgram::File, "\xFA\xF4"s, "", 105,
                   LoadedAt + "0101: hlt: the processor halted, and no interrupt could ever wake it"},
        // mov al, FFh; out 21h, al; hlt: every interrupt line masked
        BadProgram{"HaltWithEveryLineMasked", BadProgram::File, "\xB0\xFF\xE6\x21\xF4"s, "", 105,
                   LoadedAt + "0104: hlt: the processor halted, and no interrupt could ever wake it"},
        // int 16h function 00h with no key script and no window
        BadProgram{"KeyThatCannotCome", BadProgram::File, "\xCD\x16"s, "", 110,
                   LoadedAt + "0100: int 16h function 00h waits for a key, and none can come (no window, and no "
                              "key script or one used up: --keys)"},
        BadProgram{"RunawayPastTheInstructionLimit", BadProgram::File, "\xEB\xFE"s, "--instruction-limit 1000", 106,
                   LoadedAt + "0100: still running after 1000 instructions (--instruction-limit)"},
        // nop, nop, nop, jmp back: the limit falls inside the third pass.
        BadProgram{"InstructionLimitInsideABlock", BadProgram::File, "\x90\x90\x90\xEB\xFB"s, "--instruction-limit 10",
                   106, LoadedAt + "0102: still running after 10 instructions (--instruction-limit)"},
        // Two nops that the program's own stores make one mov ax, ax, which
        // the processor then runs as such: pass 1 is 5 instructions, pass 2
        // starts with the mov, the 10th.
        BadProgram{"InstructionLimitAfterTheCodeRewroteItself", BadProgram::File,
                   "\x90\x90\xC6\x06\x00\x01\x89\xC6\x06\x01\x01\xC0\xEB\xF2"s, "--instruction-limit 9", 106,
                   LoadedAt + "0100: still running after 9 instructions (--instruction-limit)"},
        // mov ax, A000h; mov al, [0] (CDh, of the PSP); mov es, ax; mov al,
        // es:[0]: the second read of the block is the one outside.
        BadProgram{"ReadOutsideMemoryAfterAReadInside", BadProgram::File,
                   "\xB8\x00\xA0\xA0\x00\x00\x8E\xC0\x26\xA0\x00\x00"s, "", 104,
                   LoadedAt + "0108: read outside the PC's memory, at linear address A0CD0h"},
        // mov ax, F000h; mov es, ax; mov di, 10h; mov [bx+di], al; mov
        // es:[di], al: the second write of the block, through DI, is outside.
        BadProgram{"WriteOutsideMemoryAfterAWriteInside", BadProgram::File,
                   "\xB8\x00\xF0\x8E\xC0\xBF\x10\x00\x88\x01\x26\x88\x05"s, "", 104,
                   LoadedAt + "010A: write outside the PC's memory, at linear address F0010h"},
        // cli; jmp $: with interrupts on, the limit could fall in the ROM's
        // timer handler, wherever the host's speed puts it.
        BadProgram{"RunawayPastTheTimeLimit", BadProgram::File, "\xFA\xEB\xFE"s,
                   "--time-limit 0.05 --instruction-limit 1000000000000000", 107,
                   LoadedAt + "0101: still running after 50 ms of real time (--time-limit)"}));

// A VGA mode asked of the colour adapter is ignored as a CGA's BIOS ignores
// it, the trace says so, and the write into the VGA's memory that follows
// names the mode.
TEST(RefusedModes, AreNamedInTheTraceAndWhenTheirMemoryIsMissing) {
    ScratchFolder scratch;
    const std::string program = scratch / "P.COM", trace = scratch / "t.txt";
    // mov ax, 13h; int 10h; mov ax, A000h; mov es, ax; mov byte es:[0], 0Fh
    WriteBytes(program, "\xB8\x13\x00\xCD\x10\xB8\x00\xA0\x8E\xC0\x26\xC6\x06\x00\x00\x0F"s);
    const PcsimRun run = RunPcsimWords(scratch, "--fast --trace " + trace + " " + program);
    EXPECT_EQ(run.status, dos::OutsideMemory);
    EXPECT_EQ(run.err, "pcsim: " + program + " at 1000:010A: write outside the PC's memory, at linear address A0000h\n"
                       "pcsim: the program had asked for video mode 13h (a VGA's), which the colour adapter cannot "
                       "show: its memory is not there\n");
    EXPECT_NE(ReadBytes(trace).find("int 10h AX=0013 BX=0000 CX=0000 DX=0000 -> AX=0013 BX=0000 CX=0000 DX=0000\n"
                                    "note: mode 13h (a VGA's) is not one the colour adapter shows: ignored, as its "
                                    "BIOS ignores it\n"),
              std::string::npos)
        << ReadBytes(trace);
}

// In real time, a runaway's pace at the instructions' modelled time is its
// own running: the time limit ends it as it names (before, that pace
// counted as the program's waiting, and the run went on for an hour).
TEST(RealTimeRuns, EndARunawayAtTheirTimeLimit) {
    ScratchFolder scratch;
    const std::string program = scratch / "P.COM";
    WriteBytes(program, "\xFA\xEB\xFE"s);  // cli; jmp $
    const PcsimRun run = RunPcsimWords(scratch, "--no-window --no-sound --time-limit 0.2 " + program);
    EXPECT_EQ(run.status, dos::TimeLimit) << run.err;
    EXPECT_EQ(run.err, "pcsim: " + program + " at 1000:0101: still running after 200 ms of real time (--time-limit)\n");
}

// The clock's limit ends a run that waits on and on, about 2.1 million of
// the firmware's longest waits in: an end of the simulated PC, not a fault
// of the program, so the outputs are written up to it. Its sound, 285
// years, is more than a WAV holds.
struct ClockLimitCase {
    const char* name;
    std::string options;
    int status;
    std::string lastError;  // after the clock's line
    std::vector<std::string> left;
};

void PrintTo(const ClockLimitCase& limit, std::ostream* out) { *out << limit.name; }

class ClockLimits : public ::testing::TestWithParam<ClockLimitCase> {};

TEST_P(ClockLimits, EndTheRunWithStatus108AndTheOutputsUpToIt) {
    const ClockLimitCase& limit = GetParam();
    ScratchFolder scratch;
    const std::string program = scratch / "P.COM";
    WriteBytes(program, "\xB4\x86"s       // again: mov ah, 86h
                        "\xB9\xFF\xFF"s   // mov cx, FFFFh
                        "\xBA\xFF\xFF"s   // mov dx, FFFFh
                        "\xCD\x15"s       // int 15h
                        "\xEB\xF4"s);     // jmp again
    // Real time counts only the instructions, but leaves room for a slow build.
    const PcsimRun run = RunPcsimWords(scratch, "--fast --time-limit 600 --screen " + scratch / "s.png" + " " +
                                                    limit.options + " " + program);
    EXPECT_EQ(run.status, limit.status);
    EXPECT_EQ(run.err, "pcsim: " + program + " at 1000:0108: the simulated PC's clock reached its limit "
                       "(9007199254740992 us)\n" + limit.lastError);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(scratch.names(), limit.left);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockLimits,
    ::testing::Values(ClockLimitCase{"WithItsScreen", "", 108, "", {"P.COM", "s.png"}},
                      ClockLimitCase{"AndASoundTooLongForAWav", "--wav w.wav", 1,
                                     "pcsim: writing the sound 'w.wav' failed: the run's sound is longer than a WAV "
                                     "file holds (12 h 25 min 39 s at 48000 Hz)\n",
                                     {"P.COM", "s.png"}}));

// The processor's exceptions against the program's own interrupt
// instructions, which Unicorn reports under the same numbers.
const std::string ProtectedMode = "\x0F\x20\xC0\x0C\x01\x0F\x22\xC0"s;  // mov eax, cr0; or al, 1; mov cr0, eax

INSTANTIATE_TEST_SUITE_P(
    ProcessorExceptions, BadPrograms,
    ::testing::Values(
        // mov ax, 8; mov ds, ax: descriptor 1 of an empty table
        BadProgram{"GeneralProtectionFault", BadProgram::File, ProtectedMode + "\xB8\x08\x00\x8E\xD8"s, "", 109,
                   LoadedAt + "010B: general protection fault (exception 13), bytes 8E D8 00 00"},
        BadProgram{"FarJumpThroughARegister", BadProgram::File, "\xFF\xE9"s, "", 102,
                   LoadedAt + "0100: the code from here holds an invalid instruction that the emulator cannot "
                              "translate"},
        // mov ax, [0]; jmp far ax: Unicorn would jump through the word
        // pointer at DS:0000 the mov left behind.
        BadProgram{"FarJumpThroughARegisterAfterAMemoryOperand", BadProgram::File, "\x8B\x06\x00\x00\xFF\xE8"s,
                   "", 102, LoadedAt + "0104: invalid opcode (exception 6), bytes FF E8 00 00"},
        // mov word [1], 4DEBh; mov byte [FFFFh], B4h; jmp FFFFh: mov ah,
        // imm8 there takes its byte from offset 0 (CDh, of the PSP's int
        // 20h), and the jmp short put at offset 1 goes on to the PSP's
        // int 21h at offset 50h.
        BadProgram{"InstructionAcrossTheSegmentsEnd", BadProgram::File,
                   "\xC7\x06\x01\x00\xEB\x4D\xC6\x06\xFF\xFF\xB4\xE9\xF1\xFE"s, "", 101,
                   LoadedAt + "0050: int 21h function CDh (AH) is not provided by the simulated PC"},
        // int 0Dh reaches the firmware's handler of interrupt line 5, which
        // returns; the int 18h after it is not provided.
        BadProgram{"Int0Dh", BadProgram::File, "\xCD\x0D\xCD\x18"s, "", 101,
                   LoadedAt + "0102: int 18h function 00h (AH) is not provided by the simulated PC"},
        // mov dr7, esp: Unicorn 2.0.1 crashed on the breakpoint it armed.
        BadProgram{"DebugRegisterWrite", BadProgram::File, "\x66\x0F\x23\xFC\xE4\xBE"s, "", 101,
                   LoadedAt + "0100: a move into a debug register (a breakpoint) is not provided by the simulated PC"},
        BadProgram{"Int3", BadProgram::File, "\xCC"s, "", 101,
                   LoadedAt + "0100: int3 (the breakpoint instruction, interrupt 03h) is not provided by the "
                              "simulated PC"}));

}  // namespace
