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

std::optional<uint8_t> SimulatedPc::pendingInterrupt() {
    updateDevices();
    return pic_.pendingVector();
}

uint8_t SimulatedPc::acknowledgeInterrupt() {
    const uint8_t vector = pic_.acknowledge();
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
