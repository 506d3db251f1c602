// The hardware interrupts as the processor meets them: the devices raise
// their lines as the clock has gone on, the interrupt controller chooses,
// and hlt lets the clock run to the next request.
#include "platform/sim/simulated_pc.h"

namespace sim {

namespace {

// How often a halted processor looks at the keyboard's sources, which say
// what is due but not when.
constexpr uint64_t KeyPollMicroseconds = 1000;
constexpr uint8_t TimerVector = 0x08;
constexpr uint8_t UserTimerVector = 0x1C;

}  // namespace

void SimulatedPc::updateDevices() {
    const uint64_t now = clock_.now();
    const auto rise = timer_.counter0().nextRise(devicesUpdatedAt_);
    if (rise && *rise <= now) pic_.raise(InterruptController::TimerLine);
    devicesUpdatedAt_ = now;
    if (keyboard_.poll(now)) pic_.raise(InterruptController::KeyboardLine);
}

// The second controller's output is the first's line 2: a request it would
// pass on raises that line, and the first's acknowledge of line 2 takes the
// vector from the second.
std::optional<uint8_t> SimulatedPc::pendingInterrupt() {
    updateDevices();
    const auto second = secondPic_.pendingVector();
    if (second) pic_.raise(InterruptController::CascadeLine);
    const auto vector = pic_.pendingVector();
    // With no request left on the second, it answers as 8259s do, with its
    // line 7 (a spurious interrupt).
    if (vector && *vector == pic_.vectorOf(InterruptController::CascadeLine)) {
        return second.value_or(secondPic_.vectorOf(7));
    }
    return vector;
}

uint8_t SimulatedPc::acknowledgeInterrupt() {
    uint8_t vector = pic_.acknowledge();
    if (vector == pic_.vectorOf(InterruptController::CascadeLine)) vector = secondPic_.acknowledge();
    if (trace_ && config_.traceHardwareInterrupts) trace_->hardwareInterrupt(vector, clock_.now());
    return vector;
}

// The earliest moment a line may be raised whose request the controller
// would let through; a line masked or held back by one in service, or a
// keyboard whose code waits unread, raises none while the processor halts.
std::optional<uint64_t> SimulatedPc::nextRequest() const {
    std::optional<uint64_t> next;
    const auto consider = [&next](std::optional<uint64_t> time) {
        if (time && (!next || *time < *next)) next = time;
    };
    const uint64_t now = clock_.now();
    if (pic_.wouldTake(InterruptController::TimerLine)) consider(timer_.counter0().nextRise(now));
    if (pic_.wouldTake(InterruptController::KeyboardLine) && !keyboard_.outputFull() &&
        keyboard_.mayDeliverMore()) {
        consider(now + KeyPollMicroseconds);
    }
    return next;
}

bool SimulatedPc::waitForInterrupt() {
    for (;;) {
        if (pendingInterrupt()) return true;
        const auto next = nextRequest();
        if (!next) return false;
        clock_.advance(*next - clock_.now());
    }
}

// The firmware's wait runs with interrupts enabled, as the AT's does. While
// the timer's handler and int 1Ch are the ROM's own, what its ticks would do
// during the wait is done at once: the ticks are counted at 40:6Ch. A
// program's own handler is called once, after the wait.
void SimulatedPc::countTicksOfWait(uint64_t end) {
    if (!pic_.unmasked(InterruptController::TimerLine) || !firmwareOwnsTheTick()) return;
    clockServices_.advance(timer_.counter0().risesBetween(devicesUpdatedAt_, end));
    devicesUpdatedAt_ = end;
}

bool SimulatedPc::firmwareOwnsTheTick() const {
    const auto points = [this](uint8_t vector) {
        return memory_.word(vector * 4u) == rom_.entry(vector) && memory_.word(vector * 4u + 2) == Rom::Segment;
    };
    return points(TimerVector) && points(UserTimerVector);
}

void SimulatedPc::endOfInterrupt() {
    if (pic_.highestInService() == InterruptController::CascadeLine) secondPic_.endOfInterrupt();
    pic_.endOfInterrupt();
}

// int 09h: the scan code from port 60h becomes a key, and the interrupt
// ends; for Ctrl-Break, only once int 1Bh has been called.
bool SimulatedPc::keystroke() {
    if (keyboardServices_.keystroke(keyboard_.readData())) return true;
    endOfInterrupt();
    return false;
}

void SimulatedPc::breakKeyStored() {
    keyboardServices_.store(0x0000);
    endOfInterrupt();
}

}  // namespace sim
