// What the oracle (fuzz/dos_program/oracle) found the block processor doing
// otherwise than a PC, one small program a case: each answers as a PC
// does, counted, placed and timed as the oracle steps it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <variant>

#include "cpu/program_run.h"
#include "fuzz/dos_program/oracle/stepped_run.h"
#include "platform/sim/console_sink.h"
#include "platform/sim/simulated_pc.h"

namespace {

using namespace std::string_literals;

struct Row {
    const char* name;
    std::string program;
    uint64_t instructionLimit;
    int status;
    std::string problem;  // empty: the program ended itself
    std::string traceEnd = "";  // the end of the trace, if it matters
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// A program that puts `head` at offset 0 of its segment and `tail` just
// below its end, runs `setup` and jumps to the tail, so that the tail's
// last instruction runs across offset FFFFh into the head.
std::string AcrossTheSegmentsEnd(const std::string& tail, const std::string& head, const std::string& setup = "") {
    const auto word = [](unsigned value) { return std::string{static_cast<char>(value), static_cast<char>(value >> 8)}; };
    const unsigned tailAt = 0x10000 - static_cast<unsigned>(tail.size());
    // Two copies (cld; mov si; mov di; mov cx; rep movsb) of 12 bytes, the
    // setup and a jump of 3 bytes come before the head and the tail.
    const unsigned headData = 0x100 + 2 * 12 + static_cast<unsigned>(setup.size()) + 3;
    const unsigned tailData = headData + static_cast<unsigned>(head.size());
    const auto copy = [&](unsigned from, unsigned to, std::size_t count) {
        return "\xFC\xBE"s + word(from) + "\xBF"s + word(to) + "\xB9"s + word(static_cast<unsigned>(count)) +
               "\xF3\xA4"s;
    };
    std::string code = copy(headData, 0, head.size()) + copy(tailData, tailAt, tail.size()) + setup;
    code += "\xE9"s + word((tailAt - (0x100 + static_cast<unsigned>(code.size()) + 3)) & 0xFFFFu);
    return code + head + tail;
}

constexpr uint64_t NoLimit = 1'000'000'000;
const std::string At = "at 1000:";
std::string Limit(const std::string& place, uint64_t count) {
    return At + place + ": still running after " + std::to_string(count) + " instructions (--instruction-limit)";
}

// mov cx, 1000; L: mov word [L+4], 1234h (its own immediate); loop L;
// mov ax, 4C00h; int 21h: 2,003 instructions.
const std::string RewritesItsOwnImmediate = "\xB9\xE8\x03\xC7\x06\x07\x01\x34\x12\xE2\xF8\xB8\x00\x4C\xCD\x21"s;
// mov di, 103h; mov cx, 4; rep stosb over the block's own mov cx, the
// block's last instruction; exit: 9 instructions.
const std::string RepStoresIntoItsBlock = "\xBF\x03\x01\xB9\x04\x00\xF3\xAA\xB8\x00\x4C\xCD\x21"s;
// mov cx, 5; L: mov byte [L+4], 90h (its own immediate); lock cbw (which
// Zydis does not know: the block runs an instruction at a time); loop L;
// then a wait of nothing, whose line shows the clock: 21 instructions.
const std::string SteppedStoreIntoItsBlock =
    "\xB9\x05\x00\xC6\x06\x07\x01\x90\xF0\x98\xE2\xF7\xB4\x86\x31\xC9\x31\xD2\xCD\x15\xCD\x20"s;
// mov si, 10h; mov al, [si]; mov ax, A000h; mov ds, ax; mov al, [si].
const std::string ReadOutsideAfterTheSameReadInside = "\xBE\x10\x00\x8A\x04\xB8\x00\xA0\x8E\xD8\x8A\x04\xCD\x20"s;
// lock cbw; ud2, copied to 9000:0100 and jumped to.
const std::string LockedCbwAtTheTopOfMemory =
    "\xB8\x00\x90\x8E\xC0\xBE\x16\x01\xBF\x00\x01\xB9\x04\x00\xFC\xF3\xA4\xEA\x00\x01\x00\x90\xF0\x98\x0F\x0B"s;
// es: at FFFFh and mov [bx], al at 0000h (ES = 2000h, BX = 0, AL = 5Ah);
// then mov al, es:[0]; exit with AL: 5Ah if the write landed.
const std::string StoreIntoTheNextSegment = AcrossTheSegmentsEnd(
    "\x26"s, "\x88\x07\x26\xA0\x00\x00\xB4\x4C\xCD\x21"s, "\xB8\x00\x20\x8E\xC0\x31\xDB\xB0\x5A"s);
// ds: at FFFFh, mov [bx], al at 0000h: the write lands at its own
// segment's offset 0; the next segment's first byte stays 0.
const std::string StoreIntoItsOwnSegmentsStart = AcrossTheSegmentsEnd(
    "\x3E"s, "\x88\x07\x26\xA0\x00\x00\xB4\x4C\xCD\x21"s, "\xB8\x00\x20\x8E\xC0\x31\xDB\xB0\x5A"s);
// rep at FFFFh, movsb at 0000h: 5 bytes from 200h to 300h, then exit with
// the byte at 304h (77h).
const std::string RepMovsbAcrossTheSegmentsEnd = AcrossTheSegmentsEnd(
    "\xF3"s, "\xA4\xA0\x04\x03\xB4\x4C\xCD\x21"s,
    "\xBE\x00\x02\xBF\x00\x03\xB9\x05\x00\xC6\x06\x04\x02\x77"s);
// mov al, 0; inc byte [101h]; jmp back: it rewrites its own immediate for
// ever, each pass translated anew (100,000 instructions fill the code
// buffer many times over).
const std::string IncrementsItsOwnImmediate = "\xB0\x00\xFE\x06\x01\x01\xEB\xF8"s;
// 0Fh at FFFFh, 0Bh at 0000h: ud2 across the segment's end.
const std::string InvalidOpcodeAcrossTheSegmentsEnd = AcrossTheSegmentsEnd("\x0F"s, "\x0B"s);

// mov byte [0FFFFh], 34h; mov ax, [0FFFFh]; exit with AH: the byte at
// offset 0 of DS, the prefix's int 20h (CDh), as an 8086 reads it.
const std::string ReadsAWordAtFFFFh = "\xC6\x06\xFF\xFF\x34\xA1\xFF\xFF\x88\xE0\xB4\x4C\xCD\x21"s;
// mov ax, 1234h; mov [0FFFFh], ax; mov al, [0]; mov bx, 2000h; mov es, bx;
// add al, es:[0]; exit with AL: 12h if the high byte went to offset 0 and
// the next segment's first byte stayed 0.
const std::string WritesAWordAtFFFFh =
    "\xB8\x34\x12\xA3\xFF\xFF\xA0\x00\x00\xBB\x00\x20\x8E\xC3\x26\x02\x06\x00\x00\xB4\x4C\xCD\x21"s;
// 11h, 22h, 33h at FFFDh; mov eax, [0FFFDh]; shr eax, 24; exit with AL:
// the double word's last byte, offset 0's CDh.
const std::string ReadsADoubleWordAtFFFDh =
    "\xC6\x06\xFD\xFF\x11\xC6\x06\xFE\xFF\x22\xC6\x06\xFF\xFF\x33\x66\xA1\xFD\xFF\x66\xC1\xE8\x18\xB4\x4C\xCD\x21"s;
// mov cx, 300; L: inc word [0FFFFh]; loop L; mov al, [0]; exit with AL:
// offset 0 began as CDh and took a carry from FFh at the first pass (CEh);
// each pass translated anew as its stores reach code's page.
const std::string IncrementsAWordAtFFFFhInALoop =
    "\xB9\x2C\x01\xFF\x06\xFF\xFF\xE2\xFA\xA0\x00\x00\xB4\x4C\xCD\x21"s;
// cli; mov cx, 20000; L: in al, 61h; loop L (the timer's request waits
// for IF); sti; hlt; exit: sti holds the request off for the hlt, which
// finds it there and is woken at once.
const std::string HltAfterSti = "\xFA\xB9\x20\x4E\xE4\x61\xE2\xFC\xFB\xF4\xB8\x00\x4C\xCD\x21"s;
// mov sp, 118h; a loop run twice whose second pass calls int 0Ah (the
// ROM's iret), whose frame lands on the code at 112h that the first pass
// ran (mov al, 7 and nops): the code as the frame left it runs, AL = 5.
const std::string FrameOverCodeThatRan =
    "\xBC\x18\x01\x31\xC9\x41\x83\xF9\x02\x75\x02\xCD\x0A\xB0\x05\xEB\x01\x90\xB0\x07\x90\x90\x90\x90"
    "\x83\xF9\x02\x75\xE8\xB4\x4C\xCD\x21"s;
// sti; hlt (woken by the timer's first tick); a wait of nothing, whose line
// shows the clock; int 20h.
const std::string HltThenAWait = "\xFB\xF4\xB4\x86\x31\xC9\x31\xD2\xCD\x15\xCD\x20"s;
// jmp far F000:E000, the ROM's zeros: add [bx+si], al, on and on.
const std::string JumpIntoTheRom = "\xEA\x00\xE0\x00\xF0"s;
// pushf; call far EFFF:0040, the ROM's int 11h entry through another
// segment (escape, iret); exit with AL, the equipment word's low byte.
const std::string RomEntryThroughAnotherSegment = "\x9C\x9A\x40\x00\xFF\xEF\xB4\x4C\xCD\x21"s;

// With SP = 2, call far 2000:0100 from FFFCh, the segment's high byte at
// 0000h: the push of CS lands on that byte after the PC fetched it.
const std::string FarCallAcrossTheSegmentsEndPushingOverItsLastByte =
    AcrossTheSegmentsEnd("\x9A\x00\x01\x00"s, "\x20"s, "\xBC\x02\x00"s);
// A program the oracle found: code copied to FFFBh runs across the end,
// and jmp short with a 32-bit operand (66h EBh D0h) at 0001h goes below
// the segment's start: IP wraps to FFD4h, in the same segment.
const std::string JumpWithA32BitOperandBelowTheSegment =
    "\xB8\x00\x00\xBE\x11\x01\xBF\xFB\xFF\xB9\x0D\x00\xF3\xA4\xE9\xEA\xFE\x65\xA7\xDF\x97\x36\x15\x66"
    "\xEB\xD0\xEB\xCD\xD6\x29\xB8\xFF\xBF\x8E\xC0\xB9\x07\x00\xF3\xAB\xFC\x00\x1B\xBA\x22\x57\xB8\xA1"
    "\xD8\x61\xBC\xEF\x85\xCC\xB9\x01\x00\x58\xE2\xFD\xF0\x98\xCC\xB8\xB3\x4C\xCD\x21"s;
// rdtsc; exit with AL.
const std::string ReadsTheTimeStamp = "\x0F\x31\xB4\x4C\xCD\x21"s;

// The stack across the segment's end, as an 8086 wraps it. Each exit code
// sums the bytes at SS:0000 (and SS:FFFFh) with the next segment's first
// byte, which stays 0.
// mov ax, 1234h; mov sp, 1; push ax; [0] + [0FFFFh] + 2000:0000: 12h + 34h.
const std::string PushesWithSpOne =
    "\xB8\x34\x12\xBC\x01\x00\x50\xA0\x00\x00\x02\x06\xFF\xFF\xBB\x00\x20\x8E\xC3\x26\x02\x06\x00\x00\xB4\x4C\xCD\x21"s;
// The same with a jmp between mov sp, 1 and the push: SP's parity is read
// as the push's block begins.
const std::string PushesWithSpOneSetInTheBlockBefore =
    "\xB8\x34\x12\xBC\x01\x00\xEB\x00\x50\xA0\x00\x00\x02\x06\xFF\xFF\xBB\x00\x20\x8E\xC3\x26\x02\x06\x00\x00"
    "\xB4\x4C\xCD\x21"s;
// mov byte [0FFFFh], 34h; mov sp, 0FFFFh; jmp; pop ax; exit with AH: the
// high byte from offset 0, the prefix's int 20h (CDh).
const std::string PopsWithSpFFFFh = "\xC6\x06\xFF\xFF\x34\xBC\xFF\xFF\xEB\x00\x58\x88\xE0\xB4\x4C\xCD\x21"s;
// mov bp, 0FFFFh; jmp; leave (SP from BP, then pop bp); exit with BP's
// high byte: CDh as above.
const std::string LeavesWithBpFFFFh = "\xC6\x06\xFF\xFF\x34\xBD\xFF\xFF\xEB\x00\xC9\x89\xE8\x88\xE0\xB4\x4C\xCD\x21"s;
// mov sp, 1; jmp; call f (return address 0108h: its high byte at offset
// 0); [0] + 2000:0000 + CL; f: mov cl, 40h; ret (from FFFFh, wrapping).
const std::string CallsAndReturnsWithSpOne =
    "\xBC\x01\x00\xEB\x00\xE8\x13\x00\xA0\x00\x00\xBB\x00\x20\x8E\xC3\x26\x02\x06\x00\x00\x00\xC8\xB4\x4C\xCD\x21"
    "\xB1\x40\xC3"s;
// Vector 80h to its own handler; mov sp, 3; jmp; int 80h: the frame at
// FFFDh puts CS's high byte (10h) at offset 0; [0] + 2000:0000 + CL;
// handler: mov cl, 40h; iret, which takes CS back across FFFFh.
const std::string InterruptsWithSpThree =
    "\x31\xC0\x8E\xC0\x26\xC7\x06\x00\x02\x2A\x01\x26\x8C\x0E\x02\x02\xBC\x03\x00\xEB\x00\xCD\x80\xA0\x00\x00"
    "\xBB\x00\x20\x8E\xC3\x26\x02\x06\x00\x00\x00\xC8\xB4\x4C\xCD\x21\xB1\x40\xCF"s;
// mov eax, 11223344h; mov sp, 2; jmp; push eax: 44h 33h at FFFEh, 22h 11h
// at 0; [0] + [1] + 2000:0000: 33h.
const std::string PushesADoubleWordWithSpTwo =
    "\x66\xB8\x44\x33\x22\x11\xBC\x02\x00\xEB\x00\x66\x50\xA0\x00\x00\x02\x06\x01\x00\xBB\x00\x20\x8E\xC3\x26"
    "\x02\x06\x00\x00\xB4\x4C\xCD\x21"s;

// mov bp, 1234h; mov sp, 1; jmp; push bp; mov bp, sp; mov sp, bp; pop bp
// (a frame's function in one block); exit with BP's high byte + [0] +
// 2000:0000: 12h + 12h.
const std::string KeepsAFrameWithSpOne =
    "\xBD\x34\x12\xBB\x00\x20\x8E\xC3\xBC\x01\x00\xEB\x00\x55\x89\xE5\x89\xEC\x5D\x89\xE8\x02\x26\x00\x00\x26"
    "\x02\x26\x00\x00\x88\xE0\xB4\x4C\xCD\x21"s;

// mov ax, 1234h; mov sp, 1001h; jmp; push ax (SP odd, far from the end:
// the block runs whole); jmp; sub sp, 0FFEh; push ax (SP = 1); [0] +
// [0FFFFh] + 2000:0000: 12h + 34h.
const std::string PushesWithSpOneAfterAnEvenMove =
    "\xB8\x34\x12\xBC\x01\x10\xEB\x00\x50\xEB\x00\x81\xEC\xFE\x0F\x50\xA0\x00\x00\x02\x06\xFF\xFF\xBB\x00\x20"
    "\x8E\xC3\x26\x02\x06\x00\x00\xB4\x4C\xCD\x21"s;

// mov cx, 1; L: cmp al, al; loopz L (CX runs out); pushf; pop ax; and al,
// D5h (CF, PF, AF, ZF, SF); exit with AL: cmp's flags, ZF and PF.
const std::string FlagsAfterLoopzRunsOut = "\xB9\x01\x00\x38\xC0\xE1\xFC\x9C\x58\x24\xD5\xB4\x4C\xCD\x21"s;

// jmp far AFDF:FFFE, the colour adapter's last word as the power-on screen
// holds it (20h 07h: and [bx], al); IP wraps to AFDF:0000, where no memory
// is. (The bytes after it run on to C0000h, where nothing answers, and
// Unicorn translating ahead fetched there before the and had run.)
const std::string JumpToTheScreensLastWord = "\xEA\xFE\xFF\xDF\xAF"s;

// popa with SP = FFFEh (its words wrap: its block runs again from the
// next instruction); xor cx, cx; jmp far through SI, which a 386 refuses
// and Unicorn cannot translate in a block that begins there.
const std::string FarJumpThroughARegisterInABlockBegunAnew = "\x61\x31\xC9\xFF\xEE"s;

// mov byte [0105h], B4h: the jmp far through SI at 0105h (FF EE) becomes
// mov ah, EEh before it runs; mov al, ah; exit with AL.
const std::string RefusedInstructionWrittenOverFirst = "\xC6\x06\x05\x01\xB4\xFF\xEE\x88\xE0\xB4\x4C\xCD\x21"s;
// jmp far 1000:00280108h (a 32-bit offset, to past the PC's memory): IP
// wraps to 0108h; exit with AL = 42h.
const std::string JumpWithA32BitOperandPastThePcsMemory = "\x66\xEA\x08\x01\x28\x00\x00\x10\xB8\x42\x4C\xCD\x21"s;

// mov word [0], 1000h; mov word [0FFFEh], 0110h; retf with SP = FFFEh:
// its CS word is at offset 0 (Unicorn read it on past FFFFh); at
// 1000:0110, exit with AL = 46h.
const std::string FarReturnWithSpFFFEh =
    "\xC7\x06\x00\x00\x00\x10\xC7\x06\xFE\xFF\x10\x01\xCB\x90\x90\x90\xB8\x46\x4C\xCD\x21"s;

// jmp far 9000:FFFEh: add [bx+si], al (free memory's zeros) ends at the
// segment's end, where A0000h holds no memory (Unicorn, translating
// ahead, fetched there); IP wraps to 9000:0000h.
const std::string RunOnToTheEndBeforeNoMemory = "\xEA\xFE\xFF\x00\x90"s;

class Rows : public ::testing::TestWithParam<Row> {};

TEST_P(Rows, AnswerAsAPcAndAsTheOracle) {
    const Row& row = GetParam();
    auto loaded = dos::LoadComImage(std::vector<uint8_t>(row.program.begin(), row.program.end()), "row");
    ASSERT_TRUE(std::holds_alternative<dos::ComImage>(loaded));
    const auto& image = std::get<dos::ComImage>(loaded);
    dos::RunSettings settings;
    settings.limits.instructions = row.instructionLimit;
    sim::Config config;
    config.instructionTime = sim::InstructionTime{};
    for (const bool oracle : {false, true}) {
        if (oracle && row.instructionLimit > 10'000'000) continue;  // too long a run for the oracle here
        sim::SimulatedPc pc(config);
        sim::CollectingSink console;
        pc.setConsole(console);
        std::ostringstream trace;
        pc.startTrace(trace);
        const dos::RunEnd end =
            oracle ? oracle::RunStepped(pc, image, settings).end : dos::RunComProgram(pc, image, settings);
        pc.stopTrace();
        EXPECT_EQ(end.status, row.status) << (oracle ? "the oracle" : "the processor");
        EXPECT_EQ(end.problem, row.problem) << (oracle ? "the oracle" : "the processor");
        const std::string text = trace.str();
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), row.traceEnd.size())), row.traceEnd);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Found, Rows,
    ::testing::Values(
        Row{"LoopWhoseFirstInstructionRewritesItself", RewritesItsOwnImmediate, 2003, 0, ""},
        Row{"LoopWhoseFirstInstructionRewritesItselfOneShort", RewritesItsOwnImmediate, 2002, 106, Limit("010E", 2002)},
        Row{"RepStosbLastInItsBlockStoringIntoIt", RepStoresIntoItsBlock, 9, 0, ""},
        Row{"RepStosbLastInItsBlockStoringIntoItOneShort", RepStoresIntoItsBlock, 8, 106, Limit("010B", 8)},
        // 21 instructions of 3.5619 us before the wait: 75 us, the wait's
        // own to the tick at 977 us.
        Row{"StoreIntoItsBlockRunAnInstructionAtATime", SteppedStoreIntoItsBlock, NoLimit, 0, "",
            "wait 906 us (clock 977 us)\n"},
        Row{"StoreIntoItsBlockRunAnInstructionAtATimeOneShort", SteppedStoreIntoItsBlock, 20, 106, Limit("0114", 20)},
        Row{"ReadOutsideMemoryPlacedByItsOwnOperands", ReadOutsideAfterTheSameReadInside, NoLimit, 104,
            At + "010A: read outside the PC's memory, at linear address A0010h"},
        Row{"ExceptionIsNoSegmentEnd", LockedCbwAtTheTopOfMemory, NoLimit, 102,
            "at 9000:0102: invalid opcode (exception 6), bytes 0F 0B 00 00"},
        Row{"StoreAcrossTheSegmentsEndIntoTheNextSegment", StoreIntoTheNextSegment, NoLimit, 0x5A, ""},
        Row{"StoreAcrossTheSegmentsEndIntoItsOwnStart", StoreIntoItsOwnSegmentsStart, NoLimit, 0, ""},
        Row{"RepMovsbAcrossTheSegmentsEnd", RepMovsbAcrossTheSegmentsEnd, NoLimit, 0x77, ""},
        Row{"LoopThatRewritesItselfForEver", IncrementsItsOwnImmediate, 100'000, 106, Limit("0102", 100'000)},
        Row{"InstructionLimitBeforeHlt", "\x90\xF4"s, 1, 106, Limit("0101", 1)},
        Row{"InvalidOpcodeAcrossTheSegmentsEndShowsItsOwnBytes", InvalidOpcodeAcrossTheSegmentsEnd, NoLimit, 102,
            At + "FFFF: invalid opcode (exception 6), bytes 0F 0B 20 00"},
        Row{"WordReadAtFFFFhTakesItsHighByteFromOffset0", ReadsAWordAtFFFFh, NoLimit, 0xCD, ""},
        Row{"WordWrittenAtFFFFhPutsItsHighByteAtOffset0", WritesAWordAtFFFFh, NoLimit, 0x12, ""},
        Row{"DoubleWordAtFFFDhTakesItsLastByteFromOffset0", ReadsADoubleWordAtFFFDh, NoLimit, 0xCD, ""},
        Row{"WordAtFFFFhIncrementedInALoop", IncrementsAWordAtFFFFhInALoop, NoLimit, 0xCE, ""},
        // The interrupt comes after the hlt, and the handler has run by
        // then: not before the hlt, which would then wait for the next tick.
        Row{"HltAfterStiTakesTheRequestAlreadyThere", HltAfterSti, 40010, 106, Limit("010D", 40010)},
        Row{"FrameOverCodeThatRanRunsAsWritten", FrameOverCodeThatRan, NoLimit, 5, ""},
        // The hlt's own 3.56 us come before the wait for the tick, not after.
        Row{"HltTakesItsTimeBeforeItWaits", HltThenAWait, NoLimit, 0, "", "wait 707 us (clock 55665 us)\n"},
        // Code the program jumped to in the ROM is the place itself (no
        // interrupt's frame to place it at the program's call).
        Row{"EndInRomCodeTheProgramJumpedTo", JumpIntoTheRom, 5, 106,
            "at F000:E008: still running after 5 instructions (--instruction-limit)"},
        // The escape answers through any segment: six instructions.
        Row{"RomEntryThroughAnotherSegment", RomEntryThroughAnotherSegment, 6, 0x20, ""},
        Row{"FarCallAcrossTheSegmentsEndPushingOverItsLastByte", FarCallAcrossTheSegmentsEndPushingOverItsLastByte,
            18, 106, "at 2000:0100: still running after 18 instructions (--instruction-limit)"},
        Row{"JumpWithA32BitOperandBelowTheSegment", JumpWithA32BitOperandBelowTheSegment, 3000, 106,
            Limit("FFE4", 3000)},
        // A 386 has no time-stamp counter (Unicorn read the host's).
        Row{"RdtscIsAnInvalidOpcodeAsOnA386", ReadsTheTimeStamp, NoLimit, 102,
            At + "0100: invalid opcode (exception 6), bytes 0F 31 B4 4C"},
        Row{"PushWithSpOne", PushesWithSpOne, NoLimit, 0x46, ""},
        Row{"PushWithSpOneSetInTheBlockBefore", PushesWithSpOneSetInTheBlockBefore, NoLimit, 0x46, ""},
        Row{"PopWithSpFFFFh", PopsWithSpFFFFh, NoLimit, 0xCD, ""},
        Row{"LeaveWithBpFFFFh", LeavesWithBpFFFFh, NoLimit, 0xCD, ""},
        Row{"CallAndRetWithSpOne", CallsAndReturnsWithSpOne, NoLimit, 0x41, ""},
        Row{"InterruptAndIretWithSpThree", InterruptsWithSpThree, NoLimit, 0x50, ""},
        Row{"DoubleWordPushWithSpTwo", PushesADoubleWordWithSpTwo, NoLimit, 0x33, ""},
        Row{"FrameWithSpOneInOneBlock", KeepsAFrameWithSpOne, NoLimit, 0x24, ""},
        Row{"PushWithSpOneAfterAnEvenMove", PushesWithSpOneAfterAnEvenMove, NoLimit, 0x46, ""},
        Row{"FarReturnWithSpFFFEh", FarReturnWithSpFFFEh, NoLimit, 0x46, ""},
        Row{"RunOnToTheEndBeforeNoMemory", RunOnToTheEndBeforeNoMemory, 3, 106,
            "at 9000:0002: still running after 3 instructions (--instruction-limit)"},
        Row{"FlagsAfterLoopzRunsOut", FlagsAfterLoopzRunsOut, NoLimit, 0x44, ""},
        Row{"CodeFetchedAheadIsNoFetch", JumpToTheScreensLastWord, NoLimit, 104,
            "at AFDF:0000: fetch outside the PC's memory, at linear address AFDF0h"},
        Row{"FarJumpThroughARegisterInABlockBegunAnew", FarJumpThroughARegisterInABlockBegunAnew, NoLimit, 102,
            At + "0103: invalid opcode (exception 6), bytes FF EE 00 00"},
        Row{"FarJumpThroughARegisterInABlockBegunAnewOneShort", FarJumpThroughARegisterInABlockBegunAnew, 2, 106,
            Limit("0103", 2)},
        Row{"RefusedInstructionWrittenOverBeforeItRuns", RefusedInstructionWrittenOverFirst, NoLimit, 0xEE, ""},
        Row{"JumpWithA32BitOperandPastThePcsMemory", JumpWithA32BitOperandPastThePcsMemory, NoLimit, 0x42, ""},
        Row{"CodeFetchedAheadIsNoFetchOneShort", JumpToTheScreensLastWord, 1, 106,
            "at AFDF:FFFE: still running after 1 instructions (--instruction-limit)"}));

// int 21h function 09h with a 60,000-byte string, for ever: the time limit
// is looked at between calls, not only every so many of them.
TEST(TimeLimit, HoldsAgainstLongCalls) {
    std::string program = "\xBA\x0B\x01\xB4\x09\xCD\x21\xEB\xF7\x90\x90"s + std::string(60000, 'A') + "$";
    auto loaded = dos::LoadComImage(std::vector<uint8_t>(program.begin(), program.end()), "row");
    sim::SimulatedPc pc;
    sim::CollectingSink console;
    pc.setConsole(console);
    dos::RunSettings settings;
    settings.limits.time = std::chrono::milliseconds(50);
    const dos::RunEnd end = dos::RunComProgram(pc, std::get<dos::ComImage>(loaded), settings);
    EXPECT_EQ(end.status, dos::TimeLimit);
    EXPECT_EQ(end.problem, At + "0105: still running after 50 ms of real time (--time-limit)");
}

}  // namespace
