// The invariants of the routine set. What the machine must hold comes from
// the reference model alone; what the routine set asked of the PC comes from
// the call's trace; the simulated PC is consulted only for its video memory,
// the thing being drawn on.
#include "invariants.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

namespace {

using namespace reference;

// The callers start their outputs at -1, which fails here, so an output the routine never wrote is
// caught as well as one above 255.
bool IsByte(Word value) { return value >= 0 && value <= 0xFF; }

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", value);
    return text;
}

// Where two video memories first differ, for the report.
std::string FirstDifference(const Display::Memory& expected,
                            const std::array<uint8_t, Display::MemoryBytes>& seen) {
    // One index serves both arrays because the assertion below holds their sizes equal.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != seen[i]) {
            return " (offset " + std::to_string(i) + ": " + Hex(seen[i]) + ", expected " + Hex(expected[i]) +
                   ")";
        }
    }
    return "";
}

// Only SetMode and Plot change the reference display, so after any other routine a difference
// means video memory was touched by a call that has no business there.
std::string VideoMemoryRule(Routine routine) {
    switch (routine) {
        case Routine::Plot: return "video memory is not what the write-pixel rule gives";
        case Routine::SetMode: return "video memory is not what the mode set leaves";
        default: return "video memory changed outside a write-pixel or mode-set call";
    }
}

}  // namespace

// Shared by all instances and raised only at the end of call(), so a call that fails a check is
// not counted.
uint64_t CheckedRoutineSet::callsChecked_ = 0;

// call() compares the two memories with a single end iterator, so a larger adapter memory would
// make it read past the reference's.
static_assert(sim::VideoAdapter::ColourMemoryBytes == Display::MemoryBytes,
              "the adapter's memory and the reference's have one size");

// The reference display starts from the same adapter and mode as the machine, or the first
// comparison would already fail. pc is held by reference and must outlive this object; config is
// copied.
CheckedRoutineSet::CheckedRoutineSet(sim::SimulatedPc& pc, const sim::Config& config)
    : pc_(pc), config_(config), display_(config.adapter, config.initialMode) {
    requireStateInvariants();  // State as built
}

void CheckedRoutineSet::require(bool holds, std::string_view what) const {
    if (!holds) fail(what);
}

// Needs current_ to tell a failed call from a failed start, and prints whatever trace_ holds. It
// never returns, which lets onlyInterrupt() end without a return value after calling it.
void CheckedRoutineSet::fail(std::string_view what) const {
    std::string report =
        "routine_set_fuzzer: " + (current_ ? "after " + Describe(*current_) : std::string("at start")) +
        ": " + std::string(what) + "\n  the call's trace:" + (trace_.empty() ? " empty\n" : "\n");
    for (const TraceLine& line : trace_) report += "    " + Describe(line) + "\n";
    std::fputs(report.c_str(), stderr);
    std::abort();
}

// The trace is open only around the routine itself, so trace_ holds what that routine asked of the
// PC and nothing from the checks. The template parameter hides the enum Routine in here. The
// screen check sits here so that it covers all routines, not just Plot.
template <typename Routine>
void CheckedRoutineSet::traced(Routine routine) {
    pc_.startTrace(recorder_);
    routine();
    pc_.stopTrace();
    recorder_.takeInto(trace_);
    requireWritePixelOnScreen();
}

// Whatever the clip window says, the write-pixel function is only ever
// given a point of the 320 x 200 screen.
void CheckedRoutineSet::requireWritePixelOnScreen() const {
    for (const TraceLine& line : trace_) {
        if (!line.isInterrupt(VideoInterrupt) || line.in.ah() != WritePixelFunction) continue;
        // The registers are unsigned; read as a Word, CX FFFFh becomes column -1 and fails the
        // lower bound, and the report shows it as -1.
        const Word column = static_cast<Word>(line.in.cx);
        const Word row = static_cast<Word>(line.in.dx);
        if (column >= 0 && column < ScreenColumns && row >= 0 && row < ScreenRows) continue;
        fail("the write-pixel function was reached with column " + std::to_string(column) + ", row " +
             std::to_string(row) + ", off the 320 x 200 screen");
    }
}

// The reference returned points into trace_, so it holds only until the next call clears or
// refills it. The size is tested first, which leaves line null for an empty or longer trace.
const TraceLine& CheckedRoutineSet::onlyInterrupt(uint8_t number, std::optional<uint8_t> function) const {
    const TraceLine* line = trace_.size() == 1 ? &trace_.front() : nullptr;
    if (line && line->isInterrupt(number) && (!function || line->in.ah() == *function) && line->answered() &&
        line->repeat == 1) {
        return *line;
    }
    std::string what = "the call is not one answered int " + Hex(number);
    if (function) what += " function " + Hex(*function);
    fail(what);
}

// A delay unit is 10 ms; the firmware's wait keeps to the ticks of the
// real-time clock (1,024 a second), so the whole wait may be off by less
// than one tick.
bool CheckedRoutineSet::waitedDuration(Word duration) const {
    constexpr int64_t MicrosecondsPerUnit = 10000;
    // 1,000,000 / 1,024 is 976.56 microseconds, rounded up. A duration of 3 asks for 30,000, so
    // 29,023 to 30,977 passes.
    constexpr int64_t OneTick = 977;
    int64_t waited = 0;
    // The int 15h request counts as 0 and the wait line after it carries the time, so no wait is
    // added twice.
    for (const TraceLine& line : trace_) waited += static_cast<int64_t>(DelayMicrosecondsOf(line).value_or(0));
    // The duration is taken as unsigned: -1 means 65,535 units, or 655,350,000 microseconds. The
    // 64-bit type leaves room for this and for the signed differences below.
    const int64_t asked = int64_t{Bits16(duration)} * MicrosecondsPerUnit;
    return waited - asked <= OneTick && asked - waited <= OneTick;
}

// Runs after construction and after each call, so a routine that disturbs a field it has no part
// in is caught at that call, not at some later one.
void CheckedRoutineSet::requireStateInvariants() const {
    require(State.MinColumn == FirstColumn && State.MaxColumn == LastColumn && State.MinRow == FirstRow &&
                State.MaxRow == LastRow,
            "the clip window is not columns 0 to 319, rows 0 to 199");
    require(State.Seed == seed_, "Seed differs from the generator's recurrence");
    require(State.ClipEnabled == clipEnabled_, "ClipEnabled is not what the last Plot left");
    require(State.DotCommand == dotCommand_, "DotCommand is not what the last Plot left");
}

void CheckedRoutineSet::call(const Call& call) {
    // Set before anything can fail, so the report names this call; the old trace is dropped for
    // the same reason. The pointer refers to the caller's object and is cleared before returning.
    current_ = &call;
    trace_.clear();
    const auto& a = call.arguments;
    switch (call.routine) {
        case Routine::SetMode: setMode(a[0]); break;
        case Routine::GetMode: getMode(); break;
        case Routine::GetCursor: getCursor(a[0]); break;
        case Routine::MemorySize: memorySize(); break;
        case Routine::SeedRandom: seedRandom(a[0]); break;
        case Routine::Random: random(); break;
        case Routine::Plot: plot(a[0], a[1], a[2]); break;
        case Routine::ReadDot: readDot(a[0], a[1]); break;
        case Routine::Tone: tone(a[0], a[1]); break;
    }
    // By now the routine's own checks have passed and the reference display has been brought up to
    // date, so the two memories must agree byte for byte.
    const auto& seen = pc_.video().memory();
    if (!std::equal(seen.begin(), seen.end(), display_.memory().begin())) {
        fail(VideoMemoryRule(call.routine) + FirstDifference(display_.memory(), seen));
    }
    requireStateInvariants();
    ++callsChecked_;
    current_ = nullptr;
}

void CheckedRoutineSet::setMode(Word mode) {
    traced([&] { SetMode(mode); });
    const TraceLine& line = onlyInterrupt(VideoInterrupt, SetModeFunction);
    require(line.in.al() == LowerByte(mode), "SetMode did not ask for the lower 8 bits of its mode");
    // The reference decides for itself whether the adapter accepts the mode. A mode of 260 (0104h)
    // is asked for as 4.
    display_.setMode(LowerByte(mode));
}

void CheckedRoutineSet::getMode() {
    Word page = -1;
    Word columns = -1;
    Word mode = -1;
    traced([&] { mode = GetMode(page, columns); });
    require(IsByte(mode) && IsByte(page) && IsByte(columns), "GetMode gave a value beyond a byte");
    const TraceLine& line = onlyInterrupt(VideoInterrupt, GetStateFunction);
    // The routine is compared with the firmware's answer first and that answer with the reference
    // next, so the message tells which of the two went wrong.
    require(mode == line.out.al() && columns == line.out.ah() && page == line.out.bh(),
            "GetMode did not give what the firmware answered");
    require(line.out.al() == display_.mode() && line.out.ah() == display_.columns() &&
                line.out.bh() == display_.activePage(),
            "the firmware's mode, columns or page differ from the mode rules");
}

void CheckedRoutineSet::getCursor(Word page) {
    Word row = -1, column = -1, start = -1, stop = -1;
    traced([&] { GetCursor(page, row, column, start, stop); });
    require(IsByte(row) && IsByte(column) && IsByte(start) && IsByte(stop),
            "GetCursor gave a value beyond a byte");
    const TraceLine& line = onlyInterrupt(VideoInterrupt, ReadCursorFunction);
    require(line.in.bh() == LowerByte(page), "GetCursor did not ask for the lower 8 bits of its page");
    require(
        row == line.out.dh() && column == line.out.dl() && start == line.out.ch() && stop == line.out.cl(),
        "GetCursor did not give what the firmware answered");
    // The page plays no part in the expected answer, since the reference keeps one shape and one
    // position for all pages.
    const Display::CursorShape shape = display_.cursorShape();
    require(line.out.dh() == display_.cursorRow() && line.out.dl() == display_.cursorColumn() &&
                line.out.ch() == shape.start && line.out.cl() == shape.stop,
            "the firmware's cursor differs from the mode rules");
}

void CheckedRoutineSet::memorySize() {
    Word size = -1;
    traced([&] { size = MemorySize(); });
    // Interrupt 12h takes no function number, so AH is left unchecked.
    const TraceLine& line = onlyInterrupt(MemorySizeInterrupt, std::nullopt);
    require(Bits16(size) == line.out.ax, "MemorySize did not give what the firmware answered");
    require(line.out.ax == config_.memoryKb, "the firmware's memory size is not the machine's");
}

void CheckedRoutineSet::seedRandom(Word n) {
    traced([&] { SeedRandom(n); });
    require(trace_.empty(), "SeedRandom reached the PC");
    // The seed is stepped once from n, not stored as given: SeedRandom(0) must leave 13839.
    // requireStateInvariants() then compares it with State.Seed.
    seed_ = NextSeed(Bits16(n));
}

void CheckedRoutineSet::random() {
    Word value = 0;
    traced([&] { value = Random(); });
    require(trace_.empty(), "Random reached the PC");
    // With no seeding before it, the first Random steps from 1 and must give 2053 + 13839 = 15892.
    seed_ = NextSeed(seed_);
    require(Bits16(value) == seed_, "Random broke the generator's recurrence");
}

void CheckedRoutineSet::plot(Word x, Word y, Word colour) {
    traced([&] { Plot(x, y, colour); });
    const Word column = x;
    const Word row = DeviceRow(y);
    // Expected even when the point is clipped, so these two come before the window test. For
    // example, y = 200 gives row -1: nothing is drawn, yet both fields must be set.
    clipEnabled_ = 1;
    dotCommand_ = DotCommand(colour);
    if (!InClipWindow(column, row)) {
        require(trace_.empty(), "Plot reached the PC with a point outside the clip window");
        return;
    }
    const TraceLine& line = onlyInterrupt(VideoInterrupt, WritePixelFunction);
    require(line.in.al() == LowerByte(colour) && line.in.cx == Bits16(column) && line.in.dx == Bits16(row),
            "Plot did not give the write-pixel function its colour, column and row");
    display_.writePixel(column, row, LowerByte(colour));
}

void CheckedRoutineSet::readDot(Word x, Word y) {
    Word colour = -1;
    traced([&] { colour = ReadDot(x, y); });
    require(IsByte(colour), "ReadDot gave a value beyond a byte");
    const Word row = DeviceRow(y);
    // Unlike Plot there is no clip test: a point off the screen must still reach the firmware, and
    // the reference works out which byte it falls on.
    const TraceLine& line = onlyInterrupt(VideoInterrupt, ReadPixelFunction);
    require(line.in.cx == Bits16(x) && line.in.dx == Bits16(row),
            "ReadDot did not give the read-pixel function its column and row");
    require(colour == line.out.al(), "ReadDot did not give what the firmware answered");
    require(line.out.al() == display_.readPixel(x, row), "the firmware's point differs from video memory");
}

void CheckedRoutineSet::tone(Word frequency, Word duration) {
    traced([&] { Tone(frequency, duration); });
    if (duration == 0) {
        require(trace_.empty(), "a Tone of duration 0 reached the PC");
        return;
    }
    // Frequency 0 is a rest: the same wait, but no port may be touched. Negative frequencies are
    // not rests and go on to the sounding check.
    if (frequency == 0) {
        for (const TraceLine& line : trace_) {
            require(DelayMicrosecondsOf(line).has_value(), "a silent Tone did more than wait");
        }
        require(waitedDuration(duration), "Tone did not wait its duration");
        return;
    }
    checkToneSounding(frequency, duration);
}

// Counter 2 programmed, port 61h read and its gate opened, the wait, and the
// value read written back: in that order, and nothing else.
void CheckedRoutineSet::checkToneSounding(Word frequency, Word duration) {
    std::vector<const TraceLine*> accesses;
    for (const TraceLine& line : trace_) {
        if (DelayMicrosecondsOf(line)) {
            // Five accesses come before the wait: three to the timer, then the read and the first
            // write of port 61h. A wait at any other count falls before the gate opens or after it
            // closes.
            require(accesses.size() == 5,
                    "Tone waited outside the stretch between opening and closing the gate");
        } else {
            require(line.answered(), "Tone reached a port with no device, or a call not provided");
            accesses.push_back(&line);
        }
    }
    // The count is tested first, which keeps the indexing below within the vector.
    require(accesses.size() == 6 && accesses[0]->isPortOut(TimerCommandPort) &&
                accesses[1]->isPortOut(TimerCounter2Port) && accesses[2]->isPortOut(TimerCounter2Port) &&
                accesses[3]->isPortIn(SpeakerPort) && accesses[4]->isPortOut(SpeakerPort) &&
                accesses[5]->isPortOut(SpeakerPort),
            "Tone's port accesses are not 43h, 42h, 42h, in 61h, 61h, 61h");
    require(accesses[0]->value == Counter2SquareWave, "Tone did not set counter 2 to a square wave (B6h)");
    // At 440 the divisor is 1331000 / 440 = 3025 (0BD1h), so port 42h must get D1h and then 0Bh.
    const uint16_t divisor = static_cast<uint16_t>(accesses[1]->value | (accesses[2]->value << 8));
    if (divisor != ToneDivisor(frequency)) {
        fail("port 42h was given divisor " + std::to_string(divisor) + " (low byte first), not the tone's " +
             std::to_string(ToneDivisor(frequency)));
    }
    const uint8_t held = accesses[3]->value;
    // Bits 4 and 5 may read either way and are masked out; bits 6 and 7 are not, so they must be
    // 0. The start value stays valid for later tones because each must restore what it read.
    require((held & ~SpeakerPortHardwareBits) == (config_.port61AtStart & SpeakerPortWrittenBits),
            "port 61h did not read back its bits 0-3 from before");
    // If 30h was read, 33h must open the gate and 30h must close it.
    require(accesses[4]->value == (held | SpeakerOnBits), "Tone did not open the gate on the value it read");
    require(accesses[5]->value == held, "Tone did not leave port 61h as it found it");
    require(waitedDuration(duration), "Tone did not wait its duration");
}

}  // namespace fuzz
