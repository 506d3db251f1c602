// The trace as records, with runs of one firmware wait folded; see
// trace_recorder.h.
#include "trace_recorder.h"

#include <cstdio>

namespace fuzz {

namespace {

// Turns the simulated PC's events into a list of lines and collapses a repeated call with its wait
// into one pair. A repeat is counted as soon as the call arrives, before its wait is known, and
// callAwaitsItsWait_ marks that guess. The next wait() confirms it; any other event first goes
// through settleCall(), which takes the count back and gives the call its own line. Describe() and
// DelayMicrosecondsOf() work on single lines and need no recorder.
std::string Hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string RegisterWords(const pc::Registers& regs) {
    return "AX=" + Hex(regs.ax, 4) + " BX=" + Hex(regs.bx, 4) + " CX=" + Hex(regs.cx, 4) + " DX=" + Hex(regs.dx, 4);
}

bool SameRegisters(const pc::Registers& a, const pc::Registers& b) {
    return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx;
}

constexpr uint64_t MicrosecondsPerUnit = 10000;

}  // namespace

// Refused and not provided both count as unanswered; wait and count-down lines ask nothing of a
// device and give true.
bool TraceLine::answered() const {
    switch (kind) {
        case Kind::Interrupt: return answer == sim::Answer::Done;
        case Kind::PortOut:
        case Kind::PortIn: return device;
        default: return true;
    }
}

std::string Describe(const TraceLine& line) {
    std::string words;
    switch (line.kind) {
        case TraceLine::Kind::Interrupt:
            words = "int " + Hex(line.number, 2) + "h " + RegisterWords(line.in) + " -> " + RegisterWords(line.out);
            if (line.answer == sim::Answer::NotProvided) words += " (not provided)";
            if (line.answer == sim::Answer::Refused) words += " (refused: carry set)";
            if (!line.text.empty()) words += " text of " + std::to_string(line.text.size()) + " characters";
            if (line.repeat > 1) words += ", " + std::to_string(line.repeat) + " times, each with the wait below";
            return words;
        case TraceLine::Kind::PortOut:
        case TraceLine::Kind::PortIn:
            // Two is the least width, not the most: port 61h prints as 61h, port 3D8h as 3D8h.
            words = std::string(line.kind == TraceLine::Kind::PortOut ? "out " : "in  ") + Hex(line.port, 2) + "h " +
                    Hex(line.value, 2);
            return line.device ? words : words + " (no device)";
        case TraceLine::Kind::Wait:
            return "wait " + std::to_string(line.microseconds) + " us" +
                   (line.repeat > 1 ? " in all, in " + std::to_string(line.repeat) + " waits" : "");
        case TraceLine::Kind::CountDown: return "count-down " + std::to_string(line.repeat) + " units";
    }
    return words;
}

void TraceRecorder::interrupt(uint8_t number, const pc::Registers& in, const pc::Registers& out,
                              sim::Answer answer) {
    settleCall();
    if (repeatsLastCall(number, in, out, answer)) {
        // With a call and its 10000 us wait recorded, the same call again raises the call's repeat
        // to 2 while the wait's is still 1; the wait that follows makes both 2 and the sum 20000
        // us.
        ++lines_[lines_.size() - 2].repeat;
        callAwaitsItsWait_ = true;
        return;
    }
    TraceLine call;
    call.kind = TraceLine::Kind::Interrupt;
    call.number = number;
    call.in = in;
    call.out = out;
    call.answer = answer;
    lines_.push_back(std::move(call));
}

// Goes through add() and not interrupt(), so a text call is never counted into an earlier one,
// however often it repeats.
void TraceRecorder::dosText(const pc::Registers& in, const pc::Registers& out, std::string_view text) {
    TraceLine call;
    call.kind = TraceLine::Kind::Interrupt;
    call.number = 0x21;
    call.in = in;
    call.out = out;
    call.text = std::string(text);
    add(std::move(call));
}

void TraceRecorder::portOut(uint16_t port, uint8_t value, bool device) {
    TraceLine access;
    access.kind = TraceLine::Kind::PortOut;
    access.port = port;
    access.value = value;
    access.device = device;
    add(std::move(access));
}

void TraceRecorder::portIn(uint16_t port, uint8_t value, bool device) {
    TraceLine access;
    access.kind = TraceLine::Kind::PortIn;
    access.port = port;
    access.value = value;
    access.device = device;
    add(std::move(access));
}

void TraceRecorder::wait(uint64_t microseconds, uint64_t) {
    if (callAwaitsItsWait_) {
        ++lines_.back().repeat;
        lines_.back().microseconds += microseconds;
        callAwaitsItsWait_ = false;
        return;
    }
    TraceLine waited;
    waited.kind = TraceLine::Kind::Wait;
    waited.microseconds = microseconds;
    add(std::move(waited));
}

// Consecutive units are one line, as the text trace writes them.
void TraceRecorder::countDownUnit(uint64_t) {
    settleCall();
    if (!lines_.empty() && lines_.back().kind == TraceLine::Kind::CountDown) {
        ++lines_.back().repeat;
        return;
    }
    // The default repeat of 1 counts this first unit, so three units in a row leave one line with
    // repeat 3.
    TraceLine unit;
    unit.kind = TraceLine::Kind::CountDown;
    add(std::move(unit));
}

void TraceRecorder::takeInto(std::vector<TraceLine>& lines) {
    // A pending call must become a line before the swap, since the flag refers to the last two
    // lines, which leave lines_ here.
    settleCall();
    lines.swap(lines_);
    lines_.clear();
}

void TraceRecorder::add(TraceLine line) {
    settleCall();
    lines_.push_back(std::move(line));
}

// The call folded into the run before it had no wait after all: it stands
// on its own line, after the run.
void TraceRecorder::settleCall() {
    if (!callAwaitsItsWait_) return;
    callAwaitsItsWait_ = false;
    // Two lines are sure to exist: the flag is set only after repeatsLastCall() matched them, and
    // every append settles it first.
    TraceLine& run = lines_[lines_.size() - 2];
    --run.repeat;
    // A copy, since push_back may move the lines; the run matched this call, so its registers and
    // answer serve for it.
    TraceLine call = run;
    call.repeat = 1;
    lines_.push_back(call);
}

// The last two lines are a call and its wait, as often as each other, and
// this call is the same again.
bool TraceRecorder::repeatsLastCall(uint8_t number, const pc::Registers& in, const pc::Registers& out,
                                    sim::Answer answer) const {
    if (lines_.size() < 2) return false;
    const TraceLine& waited = lines_.back();
    const TraceLine& run = lines_[lines_.size() - 2];
    // Equal counts mean that each call in the run has had its wait.
    return waited.kind == TraceLine::Kind::Wait && waited.repeat == run.repeat &&
           run.kind == TraceLine::Kind::Interrupt && run.number == number && run.answer == answer &&
           run.text.empty() && SameRegisters(run.in, in) && SameRegisters(run.out, out);
}

std::optional<uint64_t> DelayMicrosecondsOf(const TraceLine& line) {
    if (line.kind == TraceLine::Kind::Wait) return line.microseconds;
    // Three units count as 30000 microseconds.
    if (line.kind == TraceLine::Kind::CountDown) return line.repeat * MicrosecondsPerUnit;
    // The call that asks the firmware for the wait: the wait line after it
    // (or the count-down, where it is refused) says how long it lasted.
    constexpr uint8_t SystemServices = 0x15, SystemWait = 0x86;
    const bool waitCall = line.isInterrupt(SystemServices) && (line.in.ax >> 8) == SystemWait;
    // CX=000Fh with DX=4240h is exactly 1000000 and still belongs to a delay; one more in DX gives
    // nullopt. The 0 marks the call as part of a delay without counting its time twice.
    if (waitCall && line.in.cx <= 0x000F && (uint32_t{line.in.cx} << 16 | line.in.dx) <= 1000000) return 0;
    return std::nullopt;
}

}  // namespace fuzz
