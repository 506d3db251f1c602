// The invariants of the routine set, checked against the reference model
// and the simulated machine's own state after every call.
#include "invariants.h"

#include <cstdio>
#include <cstdlib>

#include "reference.h"

namespace fuzz {

namespace {

bool IsByte(Word value) { return value >= 0 && value <= 0xFF; }

bool AllZero(const reference::VideoMemory& memory) {
    for (uint8_t byte : memory) {
        if (byte != 0) return false;
    }
    return true;
}

}  // namespace

void CheckedRoutineSet::require(bool holds, const char* what) const {
    if (holds) return;
    std::fprintf(stderr, "routine_set_fuzzer: after %s: %s\n",
                 current_ ? Describe(*current_).c_str() : "start", what);
    std::abort();
}

void CheckedRoutineSet::requireExpectedVideoMemory(const char* what) const {
    require(pc_.video().memory() == expectedMemory_, what);
}

void CheckedRoutineSet::requireStateInvariants() const {
    // No routine writes the clip window.
    const MachineState initial{};
    require(State.MaxColumn == initial.MaxColumn && State.MinColumn == initial.MinColumn &&
                State.MaxRow == initial.MaxRow && State.MinRow == initial.MinRow,
            "the clip window changed");
    require(State.Seed == expectedSeed_, "Seed differs from the generator's recurrence");
}

void CheckedRoutineSet::call(const Call& call) {
    current_ = &call;
    modeBefore_ = pc_.video().mode();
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
    requireExpectedVideoMemory(call.routine == Routine::Plot
                                   ? "video memory is not what the write-pixel rule gives"
                                   : "video memory changed outside a write-pixel or mode-set call");
    requireStateInvariants();
    current_ = nullptr;
}

void CheckedRoutineSet::setMode(Word mode) {
    SetMode(mode);
    // A mode set may rewrite video memory; one that selects a graphics mode
    // leaves it blank.
    const sim::VideoAdapter& video = pc_.video();
    const bool selected = video.mode() == LowByte(mode);
    if (selected && reference::BitsPerPoint(video.adapter(), video.mode()) != 0) {
        require(AllZero(video.memory()), "a graphics mode set left points on the screen");
    }
    expectedMemory_ = video.memory();
}

void CheckedRoutineSet::getMode() {
    Word page = -1;
    Word columns = -1;
    const Word mode = GetMode(page, columns);
    require(IsByte(mode) && IsByte(page) && IsByte(columns), "GetMode gave a value beyond a byte");
    const sim::VideoAdapter& video = pc_.video();
    require(mode == modeBefore_ && mode == video.mode(), "GetMode's mode differs from the adapter's");
    require(page == video.activePage(), "GetMode's page differs from the adapter's");
    require(columns == video.columns(), "GetMode's columns differ from the adapter's");
}

void CheckedRoutineSet::getCursor(Word page) {
    Word row = -1, column = -1, start = -1, stop = -1;
    GetCursor(page, row, column, start, stop);
    require(IsByte(row) && IsByte(column) && IsByte(start) && IsByte(stop),
            "GetCursor gave a value beyond a byte");
    const sim::CursorPosition position = pc_.video().cursor(LowByte(page));
    require(row == position.row && column == position.column, "GetCursor's position is not the page's");
    const sim::CursorShape shape = pc_.video().cursorShape();
    require(start == shape.start && stop == shape.stop, "GetCursor's shape is not the adapter's");
}

void CheckedRoutineSet::memorySize() {
    require(MemorySize() == static_cast<Word>(pc_.config().memoryKb), "MemorySize differs from the machine's");
}

void CheckedRoutineSet::seedRandom(Word n) {
    SeedRandom(n);
    expectedSeed_ = reference::NextSeed(Unsigned(n));
}

void CheckedRoutineSet::random() {
    const Word value = Random();
    expectedSeed_ = reference::NextSeed(expectedSeed_);
    require(Unsigned(value) == expectedSeed_, "Random broke the generator's recurrence");
}

void CheckedRoutineSet::plot(Word x, Word y, Word colour) {
    Plot(x, y, colour);
    reference::Plot(expectedMemory_, reference::BitsPerPoint(pc_.video().adapter(), modeBefore_), x, y, colour);
    require(State.DotCommand == (0x0C00 | LowByte(colour)), "DotCommand does not hold this call's request");
    require(State.ClipEnabled == 1, "clipping is off after Plot");
    require(pc_.video().mode() == modeBefore_, "Plot changed the mode");
}

void CheckedRoutineSet::readDot(Word x, Word y) {
    const Word colour = ReadDot(x, y);
    require(IsByte(colour), "ReadDot gave a value beyond a byte");

    const int bits = reference::BitsPerPoint(pc_.video().adapter(), modeBefore_);
    const Word row = static_cast<Word>(199 - y);
    const bool onScreen = x >= 0 && x < reference::PointsPerRow(bits) && row >= 0 && row < 200;
    if (bits != 0 && onScreen) {
        require(colour == reference::PointAt(expectedMemory_, bits, x, row),
                "ReadDot differs from the point in video memory");
    }
}

void CheckedRoutineSet::tone(Word frequency, Word duration) {
    const uint8_t port61 = pc_.speaker().readPort61();
    const uint16_t countBefore = pc_.speaker().timer().rawCount();
    const uint64_t clockBefore = pc_.clock().now();
    Tone(frequency, duration);

    require(pc_.speaker().readPort61() == port61, "Tone did not leave port 61h as it found it");
    // The wait keeps to the real-time clock's ticks: within a tick of the duration.
    const int64_t waited = static_cast<int64_t>(pc_.clock().now() - clockBefore);
    const int64_t asked = int64_t{Unsigned(duration)} * pc::MicrosecondsPerDelayUnit;
    require(waited - asked <= 977 && asked - waited <= 977, "Tone did not wait its duration");
    const bool sounds = duration != 0 && frequency != 0;
    const uint16_t expectedCount = sounds ? reference::ToneDivisor(frequency) : countBefore;
    require(pc_.speaker().timer().rawCount() == expectedCount, "counter 2 does not hold the tone's divisor");
}

}  // namespace fuzz
