#include "cpu/minimal_dos.h"

#include <algorithm>
#include <cstdio>

#include "cpu/dos_entries.h"
#include "cpu/run_end.h"
#include "platform/firmware.h"

namespace dos {

namespace {

// The functions, by AH.
constexpr uint8_t Terminate = 0x00;  // the first DOS's way out, as int 20h
constexpr uint8_t ReadWithEcho = 0x01;
constexpr uint8_t CharacterOutput = 0x02;
constexpr uint8_t DirectConsole = 0x06;
constexpr uint8_t DirectInput = 0x07;
constexpr uint8_t ReadWithoutEcho = 0x08;
constexpr uint8_t StringOutput = 0x09;
constexpr uint8_t LineInput = 0x0A;
constexpr uint8_t InputStatus = 0x0B;
constexpr uint8_t FlushThenRead = 0x0C;
constexpr uint8_t SelectDisk = 0x0E;
constexpr uint8_t CurrentDisk = 0x19;
constexpr uint8_t SetVector = 0x25;
constexpr uint8_t GetDate = 0x2A;
constexpr uint8_t SetTime = 0x2D;
constexpr uint8_t Version = 0x30;
constexpr uint8_t BreakState = 0x33;
constexpr uint8_t GetVector = 0x35;
constexpr uint8_t Write = 0x40;
constexpr uint8_t DeviceControl = 0x44;
constexpr uint8_t Allocate = 0x48;
constexpr uint8_t Resize = 0x4A;
constexpr uint8_t TerminateWithStatus = 0x4C;
constexpr uint8_t ReturnCode = 0x4D;
constexpr uint8_t CurrentPrefix = 0x62;
constexpr uint8_t LastConsoleFunction = FlushThenRead;

constexpr uint8_t StringEnd = '$';
constexpr uint8_t KeyboardInterrupt = 0x16;
constexpr uint8_t ReadKeyFunction = 0x00;
constexpr uint8_t PeekKeyFunction = 0x01;
constexpr uint8_t BreakKey = 0x03;  // Ctrl-C
constexpr uint16_t BreakKeyInBuffer = 0x0000;  // what the keyboard's handler stores for Ctrl-Break
constexpr uint8_t Backspace = 0x08;
constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t BreakVector = 0x23;
constexpr uint8_t DirectInputRequest = 0xFF;  // DL of function 06h: read, do not write
constexpr uint16_t StandardOutput = 1;
constexpr uint16_t StandardError = 2;
// MS-DOS 5.00 from Microsoft; one drive, C:, as DOS numbers drives from A: = 0.
constexpr uint8_t MajorVersion = 5;
constexpr uint8_t MinorVersion = 0;
constexpr uint8_t MicrosoftOem = 0xFF;
constexpr uint8_t TheDrive = 2;
constexpr uint8_t DriveLetters = 3;  // A: to C:
// DOS's error codes.
constexpr uint16_t InvalidHandle = 6;
constexpr uint8_t Invalid = 0xFF;  // AL of a date, time or Break call that is refused
// The device information word of the handles DOS opens for a program
// (int 21h function 44h 00h): a character device, the console's input and
// output for 0 to 2, the auxiliary device and the printer for 3 and 4.
constexpr uint16_t DeviceInformation[] = {0x80D3, 0x80D3, 0x80D3, 0x80C0, 0xA8C0};
constexpr uint64_t TimerHz = 1'193'182;
constexpr uint64_t MicrosecondsPerSecond = 1'000'000;
constexpr uint64_t PeriodsPerTick = 0x10000;

DosAnswer Returned(bool carry = false) { return {DosAnswer::Kind::Returned, carry, {}, 0, {}}; }
DosAnswer Ended(int status) { return {DosAnswer::Kind::Ended, false, {}, status, {}}; }
DosAnswer Failed(int status, std::string problem) {
    return {DosAnswer::Kind::Failed, false, {}, status, std::move(problem)};
}
DosAnswer Waits() { return {DosAnswer::Kind::Waits, false, {}, 0, {}}; }

std::string Hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The BIOS's ticks in so many microseconds of the virtual clock, exactly.
uint64_t TicksIn(uint64_t microseconds) {
    const uint64_t seconds = microseconds / MicrosecondsPerSecond;
    const uint64_t rest = microseconds % MicrosecondsPerSecond;
    return (seconds * TimerHz + rest * TimerHz / MicrosecondsPerSecond) / PeriodsPerTick;
}

}  // namespace

MinimalDos::MinimalDos(sim::SimulatedPc& pc, PcMemory& memory, DosClockStart start)
    : pc_(pc),
      memory_(memory),
      blocks_(memory.conventional(), PcMemory::FirstControlBlock, PcMemory::MemoryTop),
      tickOffset_(int64_t{*DaysOf(start.date)} * TicksPerDay + *TicksOf(start.time)) {
    // int 23h as the PC starts: DOS's own Ctrl-C handling.
    std::copy_n(memory.conventional().data() + 4u * BreakVector, breakVector_.size(), breakVector_.begin());
}

DosAnswer MinimalDos::terminate() { return Ended(0); }

// Where DOS looks for Ctrl-C (a Ctrl-C key, or Ctrl-Break) before it
// does the function: at the console's output and status (the reads find
// it as they read), and with BREAK on at every function after the
// console's, but 33h (which turns it off) and 62h, which DOS answers first.
bool MinimalDos::checksBreakBefore(uint8_t function) const {
    if (function == CharacterOutput || function == StringOutput || function == InputStatus) return true;
    return breakChecking_ && function > LastConsoleFunction && function != BreakState && function != CurrentPrefix;
}

DosAnswer MinimalDos::call(pc::Registers& regs, DosSegments& segments) {
    if (checksBreakBefore(regs.ah()) && breakWaits()) {
        takeBreak();
        return breakOut();
    }
    switch (regs.ah()) {
        case Terminate: return terminate();
        case ReadWithEcho:
        case DirectConsole:
        case DirectInput:
        case ReadWithoutEcho:
        case LineInput:
        case InputStatus:
        case FlushThenRead: return keyboard(regs, segments);
        case StringOutput: return stringOutput(regs, segments.ds);
        case SelectDisk:
        case CurrentDisk: return drive(regs);
        case SetVector:
        case GetVector: return vector(regs, segments);
        case Version: return version(regs);
        case BreakState: return breakState(regs);
        case Write: return write(regs, segments.ds);
        case DeviceControl: return deviceControl(regs);
        case TerminateWithStatus: return Ended(regs.al());
        case ReturnCode: {
            const pc::Registers in = regs;
            regs.ax = 0;  // no program ran under this one
            return answered(in, regs);
        }
        case CurrentPrefix: {
            const pc::Registers in = regs;
            regs.bx = PcMemory::ProgramSegment;
            return answered(in, regs);
        }
        default:
            if (regs.ah() >= GetDate && regs.ah() <= SetTime) return calendar(regs);
            if (regs.ah() >= Allocate && regs.ah() <= Resize) return memory(regs, segments);
            return {};
    }
}

uint8_t& MinimalDos::breakFlag() { return memory_.conventional()[(uint32_t{DosSegment} << 4) + DosBreakFlag]; }

// Ctrl-Break, once DOS's int 1Bh handler has set its flag, is read as a
// Ctrl-C before any key; the key of 0000h that the keyboard's handler
// puts in the buffer for it is passed over.
MinimalDos::KeyRead MinimalDos::readKey() {
    if (pendingScanCode_) {
        const uint8_t code = *pendingScanCode_;
        pendingScanCode_.reset();
        return {sim::Answer::Done, code};
    }
    if (breakFlag() != 0) {
        breakFlag() = 0;
        return {sim::Answer::Done, BreakKey};
    }
    for (;;) {
        pc::Registers key;
        key.setAh(ReadKeyFunction);
        const sim::Answer answer = pc_.interrupt(KeyboardInterrupt, key);
        if (answer != sim::Answer::Done) return {answer};
        if (key.ax == BreakKeyInBuffer) continue;
        if (key.al() == 0) pendingScanCode_ = key.ah();
        return {answer, key.al()};
    }
}

bool MinimalDos::keyWaiting() {
    if (pendingScanCode_ || breakFlag() != 0) return true;
    for (;;) {
        pc::Registers key;
        key.setAh(PeekKeyFunction);
        if (pc_.interrupt(KeyboardInterrupt, key) != sim::Answer::Done || pc_.zeroFlag().value_or(true)) return false;
        if (key.ax != BreakKeyInBuffer) return true;
        key.setAh(ReadKeyFunction);
        pc_.interrupt(KeyboardInterrupt, key);
    }
}

void MinimalDos::flushKeys() {
    pendingScanCode_.reset();
    breakFlag() = 0;
    while (keyWaiting()) readKey();
}

// DOS's look for Ctrl-C between the functions does not read the key: it
// looks at the keyboard's buffer (untraced: the call it comes before is
// the one traced). Ctrl-Break's 0000h keys ahead are dropped.
bool MinimalDos::breakWaits() {
    if (breakFlag() != 0) return true;
    if (pendingScanCode_) return false;
    sim::BiosDataArea area = pc_.dataArea();
    while (area.word(sim::bda::KeyboardHead) != area.word(sim::bda::KeyboardTail)) {
        const uint16_t key = area.word(area.word(sim::bda::KeyboardHead));
        if (key != BreakKeyInBuffer) return (key & 0xFF) == BreakKey;
        dropKey();
    }
    return false;
}

void MinimalDos::takeBreak() {
    if (breakFlag() != 0) {
        breakFlag() = 0;
    } else {
        dropKey();
    }
}

void MinimalDos::dropKey() {
    sim::BiosDataArea area = pc_.dataArea();
    auto next = static_cast<uint16_t>(area.word(sim::bda::KeyboardHead) + 2);
    if (next >= area.word(sim::bda::KeyboardBufferLimit)) next = area.word(sim::bda::KeyboardBufferStart);
    area.setWord(sim::bda::KeyboardHead, next);
}

DosAnswer MinimalDos::noKeyToCome(uint8_t function) const {
    return Failed(NoKeyToCome, "int 21h function " + Hex(function, 2) +
                                   "h waits for a key, and none can come (no window, and no key script or one "
                                   "used up: --keys)");
}

// Ctrl-C read where DOS checks for it: "^C" and a new line, then int 23h.
// DOS's own handler ends the program; a program's own is called, and when
// it returns the function is made again, as DOS does.
DosAnswer MinimalDos::breakOut() {
    for (uint8_t c : {uint8_t{'^'}, uint8_t{'C'}, CarriageReturn, LineFeed}) pc_.echo(c);
    line_.clear();
    flushed_ = false;
    const uint8_t* entry = memory_.conventional().data() + 4u * BreakVector;
    if (!std::equal(breakVector_.begin(), breakVector_.end(), entry)) return {DosAnswer::Kind::Breaks, false, {}, 0, {}};
    return Ended(0);
}

// The console's input: 01h (read and echo, Ctrl-C checked), 06h (DL = FFh:
// a key if there is one, ZF set if not; else write DL), 07h (read), 08h
// (read, Ctrl-C checked), 0Ah (a line into DS:DX), 0Bh (AL = FFh if a key
// waits, else 0) and 0Ch (flush the keys, then function AL).
DosAnswer MinimalDos::keyboard(pc::Registers& regs, DosSegments& segments) {
    const pc::Registers in = regs;
    uint8_t function = regs.ah();
    if (function == FlushThenRead) {
        if (!flushed_) flushKeys();
        flushed_ = true;
        function = regs.al();
        if (function != ReadWithEcho && function != DirectConsole && function != DirectInput &&
            function != ReadWithoutEcho && function != LineInput) {
            flushed_ = false;
            regs.setAl(0);
            return answered(in, regs);
        }
    }
    if (function == LineInput) return lineInput(regs, segments.ds);
    if (function == InputStatus) {
        regs.setAl(keyWaiting() ? 0xFF : 0x00);
        return answered(in, regs);
    }
    if (function == DirectConsole && regs.dl() != DirectInputRequest) {
        pc_.echo(regs.dl());
        regs.setAl(regs.dl());
        flushed_ = false;
        return answered(in, regs);
    }
    if (function == DirectConsole && !keyWaiting()) {
        regs.setAl(0);
        flushed_ = false;
        DosAnswer answer = answered(in, regs);
        answer.zero = true;
        return answer;
    }
    const KeyRead key = readKey();
    if (key.answer == sim::Answer::Waits) return Waits();
    if (key.answer != sim::Answer::Done) return noKeyToCome(in.ah());
    flushed_ = false;
    const bool checksBreak = function == ReadWithEcho || function == ReadWithoutEcho;
    if (checksBreak && key.character == BreakKey) return breakOut();
    if (function == ReadWithEcho) pc_.echo(key.character);
    regs.setAl(key.character);
    DosAnswer answer = answered(in, regs);
    if (function == DirectConsole) answer.zero = false;
    return answer;
}

// Buffered input: DS:DX holds the room (a byte), then DOS writes the count
// and the line with its carriage return. Keys are echoed; backspace takes
// one back; past the room less one, keys but Enter are refused with a
// bell; Ctrl-C breaks out.
DosAnswer MinimalDos::lineInput(pc::Registers& regs, uint16_t dataSegment) {
    const pc::Registers in = regs;
    const auto room = memory_.byteAt(dataSegment, regs.dx);
    if (!room) return Failed(OutsideMemory, "int 21h function 0Ah reads its buffer outside the PC's memory");
    for (;;) {
        const KeyRead key = readKey();
        if (key.answer == sim::Answer::Waits) return Waits();
        if (key.answer != sim::Answer::Done) return noKeyToCome(in.ah());
        if (key.character == BreakKey) return breakOut();
        if (key.character == 0) {  // an extended key: DOS's line editor takes its code, not the key
            readKey();
            continue;
        }
        if (key.character == CarriageReturn) break;
        if (key.character == Backspace) {
            if (!line_.empty()) {
                line_.pop_back();
                for (uint8_t c : {Backspace, uint8_t{' '}, Backspace}) pc_.echo(c);
            }
            continue;
        }
        if (*room == 0 || line_.size() + 1 >= *room) {
            pc_.echo(0x07);
            continue;
        }
        line_.push_back(static_cast<char>(key.character));
        pc_.echo(key.character);
    }
    pc_.echo(CarriageReturn);
    std::span<uint8_t> memory = memory_.conventional();
    const uint32_t buffer = (uint32_t{dataSegment} << 4) + regs.dx;
    std::string written = line_;
    written.push_back(static_cast<char>(CarriageReturn));
    for (std::size_t i = 0; i <= written.size(); ++i) {
        const uint32_t at = buffer + 1 + static_cast<uint32_t>(i);
        if (at >= memory.size()) return Failed(OutsideMemory, "int 21h function 0Ah writes its line outside the PC's memory");
        memory[at] = i == 0 ? static_cast<uint8_t>(line_.size()) : static_cast<uint8_t>(written[i - 1]);
    }
    line_.clear();
    flushed_ = false;
    return answered(in, regs);
}

DosAnswer MinimalDos::answered(const pc::Registers& in, const pc::Registers& out, bool carry) {
    pc_.traceInterrupt(pc::DosInterruptNumber, in, out, carry ? sim::Answer::Refused : sim::Answer::Done);
    return Returned(carry);
}

DosAnswer MinimalDos::failed(const pc::Registers& in, pc::Registers& regs, uint16_t error) {
    regs.ax = error;
    return answered(in, regs, true);
}

// The text at DS:DX up to the first "$", which is not written. DOS hands
// back AL = "$".
DosAnswer MinimalDos::stringOutput(pc::Registers& regs, uint16_t dataSegment) {
    // Kept before AL changes, because dosText is given the registers both as the call found them
    // and as it leaves them.
    const pc::Registers in = regs;
    std::string text;
    // Looks at each of the segment's 65,536 offsets once at most. The cast wraps the offset: with
    // DX = FFFEh, step 2 reads offset 0. The counter is wider than 16 bits, since a 16-bit one
    // could never exceed FFFFh and end the loop.
    for (uint32_t step = 0; step <= 0xFFFF; ++step) {
        const auto byte = memory_.byteAt(dataSegment, static_cast<uint16_t>(regs.dx + step));
        if (!byte) {
            return Failed(OutsideMemory, "int 21h function 09h reads its text outside the PC's memory");
        }
        if (*byte == StringEnd) {
            regs.setAl(StringEnd);
            pc_.dosText(sim::SimulatedPc::TextStream::Console, in, regs, text);
            return Returned();
        }
        text.push_back(static_cast<char>(*byte));
    }
    return Failed(NotProvided, "int 21h function 09h finds no \"$\" in the 64 KiB of segment " +
                                   Hex(dataSegment, 4) + "h");
}

// CX bytes at DS:DX to handle BX; AX = the number written.
DosAnswer MinimalDos::write(pc::Registers& regs, uint16_t dataSegment) {
    if (regs.bx != StandardOutput && regs.bx != StandardError) {
        return Failed(NotProvided, "int 21h function 40h to handle " + std::to_string(regs.bx) +
                                       " is not provided (only 1, standard output, and 2, standard error)");
    }
    const pc::Registers in = regs;
    std::string text;
    for (uint32_t i = 0; i < regs.cx; ++i) {
        const auto byte = memory_.byteAt(dataSegment, static_cast<uint16_t>(regs.dx + i));
        if (!byte) return Failed(OutsideMemory, "int 21h function 40h reads its text outside the PC's memory");
        text.push_back(static_cast<char>(*byte));
    }
    // Overwrites AH, the function number, which is why the copy above is taken first. With CX = 0
    // the text is empty and AX becomes 0.
    regs.ax = regs.cx;
    pc_.dosText(regs.bx == StandardOutput ? sim::SimulatedPc::TextStream::Console
                                          : sim::SimulatedPc::TextStream::Error,
                in, regs, text);
    return Returned();
}

// 0Eh selects a drive (C: is the only one; another leaves C: current) and
// gives the number of drive letters; 19h gives the current drive.
DosAnswer MinimalDos::drive(pc::Registers& regs) {
    const pc::Registers in = regs;
    regs.setAl(regs.ah() == SelectDisk ? DriveLetters : TheDrive);
    return answered(in, regs);
}

// AL = major version, AH = minor, BH = the maker (or, asked with AL = 1,
// DOS's flags: not in ROM, not in the high memory area), BL:CX = the
// user's serial number.
DosAnswer MinimalDos::version(pc::Registers& regs) {
    const pc::Registers in = regs;
    regs.setBh(regs.al() == 1 ? 0x00 : MicrosoftOem);
    regs.ax = static_cast<uint16_t>(MinorVersion << 8 | MajorVersion);
    regs.setBl(0);
    regs.cx = 0;
    return answered(in, regs);
}

// Ctrl-Break checking (AL 00h get into DL, 01h set from DL), the boot
// drive (05h: DL = 3, C:) and the true version (06h).
DosAnswer MinimalDos::breakState(pc::Registers& regs) {
    const pc::Registers in = regs;
    switch (regs.al()) {
        case 0x00: regs.setDl(breakChecking_ ? 1 : 0); break;
        case 0x01: breakChecking_ = regs.dl() != 0; break;
        case 0x05: regs.setDl(TheDrive + 1); break;
        case 0x06:
            regs.bx = MajorVersion | MinorVersion << 8;
            regs.dx = 0;  // revision 0, neither in ROM nor in the high memory area
            break;
        default: regs.setAl(Invalid); break;
    }
    return answered(in, regs);
}

// 25h sets vector AL to DS:DX; 35h gives it in ES:BX. The table is the
// one the processor takes interrupts through, at 0000:0000.
DosAnswer MinimalDos::vector(pc::Registers& regs, DosSegments& segments) {
    const pc::Registers in = regs;
    uint8_t* entry = memory_.conventional().data() + 4u * regs.al();
    if (regs.ah() == SetVector) {
        const uint16_t words[] = {regs.dx, segments.ds};
        for (int i = 0; i < 2; ++i) {
            entry[2 * i] = static_cast<uint8_t>(words[i]);
            entry[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
        }
    } else {
        regs.bx = static_cast<uint16_t>(entry[0] | entry[1] << 8);
        segments.es = static_cast<uint16_t>(entry[2] | entry[3] << 8);
    }
    return answered(in, regs);
}

uint32_t MinimalDos::ticksNow() const {
    const int64_t now = tickOffset_ + static_cast<int64_t>(TicksIn(pc_.clock().now()));
    return static_cast<uint32_t>(now % TicksPerDay);
}

uint16_t MinimalDos::daysNow() const {
    const int64_t now = tickOffset_ + static_cast<int64_t>(TicksIn(pc_.clock().now()));
    return static_cast<uint16_t>(now / TicksPerDay);
}

// 2Ah: CX = year, DH = month, DL = day, AL = day of the week. 2Bh sets the
// date from CX, DH and DL. 2Ch: CH = hour, CL = minute, DH = second, DL =
// hundredths. 2Dh sets the time from them. A set gives AL = 0, or FFh for
// a date or time that is not one (nothing changes).
DosAnswer MinimalDos::calendar(pc::Registers& regs) {
    const pc::Registers in = regs;
    switch (regs.ah()) {
        case GetDate: {
            const uint16_t days = daysNow();
            const Date date = DateOf(days);
            regs.cx = date.year;
            regs.setDh(date.month);
            regs.setDl(date.day);
            regs.setAl(DayOfWeek(days));
            break;
        }
        case GetDate + 1: {
            const auto days = DaysOf({regs.cx, regs.dh(), regs.dl()});
            if (days) tickOffset_ += (int64_t{*days} - daysNow()) * TicksPerDay;
            regs.setAl(days ? 0 : Invalid);
            break;
        }
        case GetDate + 2: {
            const TimeOfDay time = TimeOf(ticksNow());
            regs.cx = static_cast<uint16_t>(time.hour << 8 | time.minute);
            regs.dx = static_cast<uint16_t>(time.second << 8 | time.hundredths);
            break;
        }
        default: {
            const auto ticks = TicksOf({regs.ch(), regs.cl(), regs.dh(), regs.dl()});
            if (ticks) tickOffset_ += int64_t{*ticks} - ticksNow();
            regs.setAl(ticks ? 0 : Invalid);
            break;
        }
    }
    return answered(in, regs);
}

// Only AL = 00h, the device information of a handle: the five DOS opens.
DosAnswer MinimalDos::deviceControl(pc::Registers& regs) {
    const pc::Registers in = regs;
    if (regs.al() != 0x00) {
        return Failed(NotProvided, "int 21h function 44h subfunction " + Hex(regs.al(), 2) +
                                       "h (AL) is not provided by the simulated PC (only 00h)");
    }
    if (regs.bx >= std::size(DeviceInformation)) return failed(in, regs, InvalidHandle);
    regs.dx = DeviceInformation[regs.bx];
    regs.ax = regs.dx;
    return answered(in, regs);
}

// 48h allocates BX paragraphs (AX = the block's segment); 49h frees the
// block at ES; 4Ah resizes it to BX. A failure sets the carry flag with
// DOS's error in AX, and BX = the largest block that could be had.
DosAnswer MinimalDos::memory(pc::Registers& regs, DosSegments& segments) {
    const pc::Registers in = regs;
    MemoryAnswer answer;
    switch (regs.ah()) {
        case Allocate: answer = blocks_.allocate(regs.bx, PcMemory::ProgramSegment); break;
        case Allocate + 1: answer = blocks_.release(segments.es); break;
        default: answer = blocks_.resize(segments.es, regs.bx); break;
    }
    if (answer.error == MemoryError::NotEnoughMemory) regs.bx = answer.value;
    if (answer.error != MemoryError::None) return failed(in, regs, static_cast<uint16_t>(answer.error));
    if (regs.ah() == Allocate) regs.ax = answer.value;
    return answered(in, regs);
}

}  // namespace dos
