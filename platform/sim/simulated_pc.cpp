// The simulated PC's interrupt dispatch, ports and clock.
#include "simulated_pc.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/firmware.h"
#include "platform/ports.h"

namespace sim {

namespace {

constexpr uint8_t EquipmentInterruptNumber = 0x11;
constexpr uint8_t KeyboardInterruptNumber = 0x16;
constexpr uint8_t ClockInterruptNumber = 0x1A;
constexpr uint8_t KeyboardPeek = 0x01;
constexpr uint8_t KeyboardPeekExtended = 0x11;

// What an unconnected port reads on the PC bus.
constexpr uint8_t FloatingBus = 0xFF;

constexpr uint64_t MicrosecondsPerSecond = 1000000;
constexpr uint64_t LongestWait = 0xFFFFFFFF;  // CX:DX
// The wait's tick arithmetic holds for every clock up to the limit.
static_assert(VirtualClock::Limit <= UINT64_MAX / pc::ClockTicksPerSecond);
// The last tick a wait can end at: the tick the clock's limit falls in, the 4,400,581 whole steps
// of 976 us in the longest wait, and the one more that takes the count below zero.
constexpr uint64_t LatestEndTick =
    VirtualClock::Limit * pc::ClockTicksPerSecond / MicrosecondsPerSecond + LongestWait / pc::AtMicrosecondsPerTick + 1;
// Rounding a tick up to a microsecond in wait() multiplies it by 1,000,000 and then adds 1,023;
// this keeps that sum within 64 bits for the latest tick.
static_assert(LatestEndTick <= (UINT64_MAX - pc::ClockTicksPerSecond) / MicrosecondsPerSecond);

// Not owned. Null means that current() hands out its fallback.
SimulatedPc* installed = nullptr;

uint8_t InitialMode(const Config& config) {
    if (config.initialMode) return *config.initialMode;
    return config.adapter == Adapter::Colour ? 3 : 7;
}

}  // namespace

// The callbacks and console_ hold addresses inside this object, and videoServices_ keeps
// references to video_ and teletype_. Register writes by the video firmware go through
// firmwareOut, so they reach the devices without being traced as the program's own.
SimulatedPc::SimulatedPc(const Config& config)
    : config_(config),
      video_(config.adapter, InitialMode(config), dataArea()),
      videoServices_(
          video_, teletype_, memory_.bytes(), [this](uint16_t port, uint8_t value) { firmwareOut(port, value); },
          [this] { bell(); }),
      keyboardServices_(dataArea()),
      clockServices_(dataArea()),
      speaker_(config.port61AtStart),
      clock_(config.pacing),
      console_(&standardOutput_) {
    if (config.keepSpeakerTimeline) timeline_ = std::make_unique<SpeakerTimeline>(speaker_);
    // Without a configured instruction time the charge stays empty, and countDownUnit uses its
    // fixed length instead.
    if (config.instructionTime) countDownCharge_.emplace(*config.instructionTime);
    powerOn();
}

SimulatedPc::~SimulatedPc() {
    // Only the installed PC clears the pointer; destroying another leaves the current one in
    // place.
    if (installed == this) installed = nullptr;
}

void SimulatedPc::startTrace(std::ostream& out) {
    stopTrace();
    textTrace_ = std::make_unique<Trace>(out);
    trace_ = textTrace_.get();
}

// The listener is borrowed and must live until the trace is stopped or replaced. The overload for
// a stream owns its Trace in textTrace_, and trace_ merely points at it.
void SimulatedPc::startTrace(TraceListener& listener) {
    stopTrace();
    trace_ = &listener;
}

void SimulatedPc::stopTrace() {
    // Cleared first, so that trace_ never points at a Trace already destroyed.
    trace_ = nullptr;
    textTrace_.reset();
}

Answer SimulatedPc::interrupt(uint8_t number, pc::Registers& regs, const CallExtras& extras) {
    // Kept for three uses: to undo what a service changed before giving no result, to show the
    // trace both sides of the call, and to read the wait's length after the service has run.
    const pc::Registers in = regs;
    // These two carry results that have no place in regs; clearing them keeps an earlier call's
    // flag or segment from passing for this one's.
    zeroFlag_.reset();
    extraSegment_.reset();
    const Answer answer = firmware(number, regs, extras);
    if (answer == Answer::NotProvided || answer == Answer::Waits || answer == Answer::WaitsForever) regs = in;
    // Left untraced, so a call repeated until a key arrives shows up once, with its final answer,
    // and not once for each attempt.
    if (answer == Answer::Waits) return answer;
    if (trace_) trace_->interrupt(number, in, regs, answer);
    if (trace_ && number == pc::VideoInterruptNumber && videoServices_.lastCallRefusedAMode()) {
        trace_->note(ModeName(*videoServices_.refusedMode()) + " is not one the " +
                     (config_.adapter == Adapter::Colour ? "colour" : "monochrome") +
                     " adapter shows: ignored, as its BIOS ignores it");
    }
    if (answer == Answer::Done && number == pc::SystemServicesInterruptNumber && in.ah() == pc::SystemWait) {
        // Made after the call is traced, so the call precedes its wait in the trace. CX = 000Fh
        // and DX = 4240h give 0F4240h, or 1,000,000 us.
        wait((uint64_t{in.cx} << 16) | in.dx);
    }
    return answer;
}

Answer SimulatedPc::firmware(uint8_t number, pc::Registers& regs, const CallExtras& extras) {
    const auto done = [](bool provided) { return provided ? Answer::Done : Answer::NotProvided; };
    switch (number) {
        case pc::VideoInterruptNumber: videoServices_.call(regs, extras); return Answer::Done;
        case EquipmentInterruptNumber: regs.ax = dataArea().word(bda::Equipment); return Answer::Done;
        case pc::MemorySizeInterruptNumber: return done(memorySizeFirmware(regs));
        case pc::SystemServicesInterruptNumber:
            // Tested before the call, which may overwrite AH.
            if (regs.ah() == SystemServices::Configuration) extraSegment_ = Rom::Segment;
            return systemServices_.call(regs);
        case AbsentDevices::DiskInterruptNumber: return absentDevices_.disk(regs);
        case AbsentDevices::SerialInterruptNumber:
        case AbsentDevices::PrinterInterruptNumber: return AbsentDevices::absentPort();
        case KeyboardInterruptNumber: return keyboardFirmware(regs);
        case ClockInterruptNumber: {
            bool carry = false;
            if (!clockServices_.call(regs, carry)) return Answer::NotProvided;
            // Carry set by the clock service means that it knows the function but has no valid
            // result; a function it lacks has already left as NotProvided.
            return carry ? Answer::Refused : Answer::Done;
        }
        case pc::DosInterruptNumber: return done(dosServices(regs));
        default: return Answer::NotProvided;
    }
}

// A key is awaited while one may still come: from a source, or already in
// the keyboard controller.
Answer SimulatedPc::keyboardFirmware(pc::Registers& regs) {
    bool zero = false;
    // Saved because the service may put the key's code in AX, where AH held the function.
    const uint8_t function = regs.ah();
    switch (keyboardServices_.call(regs, zero)) {
        case KeyboardServices::Outcome::Done:
            // Only the two peeks report through the zero flag; for other functions zeroFlag_ stays
            // empty, as interrupt() left it.
            if (function == KeyboardPeek || function == KeyboardPeekExtended) zeroFlag_ = zero;
            return Answer::Done;
        case KeyboardServices::Outcome::NoKey: return keyboard_.mayDeliverMore() ? Answer::Waits : Answer::WaitsForever;
        case KeyboardServices::Outcome::NotProvided: break;
    }
    return Answer::NotProvided;
}

bool SimulatedPc::memorySizeFirmware(pc::Registers& regs) {
    regs.ax = dataArea().word(bda::MemoryKb);
    return true;
}

std::string SimulatedPc::ModeName(uint8_t mode) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02Xh", mode);
    // Each test relies on those before it having failed: 0Dh passes 6, 7 and 0Ah and stops at 10h,
    // giving "mode 0Dh (an EGA's)".
    const char* whose = mode <= 6 ? "a CGA's" : mode == 7 ? "an MDA's" : mode <= 0x0A ? "a PCjr's"
                        : mode <= 0x10 ? "an EGA's" : mode <= 0x13 ? "a VGA's" : "no IBM adapter's";
    return std::string("mode ") + hex + " (" + whose + ")";
}

void SimulatedPc::echo(uint8_t character) {
    console_->put(character);
    videoServices_.teletype(character);
}

bool SimulatedPc::dosServices(pc::Registers& regs) {
    // Other functions come back as NotProvided, with the registers restored by interrupt().
    if (regs.ah() != pc::DosCharacterOutput) return false;
    console_->put(regs.dl());
    videoServices_.teletype(regs.dl());
    regs.setAl(regs.dl());  // DOS hands back the character written
    return true;
}

// The wait of CX:DX microseconds, as the AT's firmware makes it: counted
// down by 976 us at each tick of the real-time clock's 1,024 Hz interrupt,
// ending at the tick that takes it below zero. A wait past the clock's limit
// is traced as far as it gets.
void SimulatedPc::wait(uint64_t microseconds) {
    const uint64_t now = clock_.now();
    // Tick n of the clock falls at n / 1024 s, at the latest whole microsecond.
    const uint64_t ticksPassed = now * pc::ClockTicksPerSecond / MicrosecondsPerSecond;
    // The added tick is the one that goes below zero: 976 us needs two, as the first only reaches
    // zero. From time 0, 1,000 us gives 1000 / 976 + 1 = 2 ticks, which end at 1,954 us (1,953.125
    // rounded up).
    const uint64_t endTick = ticksPassed + std::min(microseconds, LongestWait) / pc::AtMicrosecondsPerTick + 1;
    const uint64_t end = (endTick * MicrosecondsPerSecond + pc::ClockTicksPerSecond - 1) / pc::ClockTicksPerSecond;
    const uint64_t reached = std::min(end, VirtualClock::Limit);
    if (trace_) trace_->wait(reached - now, reached);
    // Must come before the clock moves on: it counts the ticks since the devices were last updated
    // and marks them as dealt with, so the next update does not raise them again as a request.
    countTicksOfWait(reached);
    // The full length is passed, not the part up to the limit, so that overrunning the limit is
    // left to the clock.
    clock_.advance(end - now);
}

uint8_t SimulatedPc::inPort(uint16_t port) {
    uint8_t value = FloatingBus;
    bool device = true;
    switch (port) {
        case pc::SystemControlPortB: value = speaker_.readPort61(clock_.now()); break;
        case pc::TimerCounter2Port: value = speaker_.readTimerData(clock_.now()); break;
        case pc::TimerCounter0Port:
        case pc::TimerCounter1Port: value = timer_.readData(port, clock_.now()); break;
        case InterruptController::CommandPort:
        // The lines are brought up to the present first, so that a request due by now shows in the
        // register read.
        case InterruptController::DataPort: updateDevices(); value = pic_.readPort(port); break;
        case InterruptController::SecondCommandPort:
        case InterruptController::SecondDataPort: updateDevices(); value = secondPic_.readPort(port); break;
        case KeyboardController::DataPort: value = keyboard_.readData(); break;
        case KeyboardController::StatusPort: updateDevices(); value = keyboard_.readStatus(); break;
        default: {
            const auto display = displayPorts_.in(port, clock_.now());
            // No answer from the display means that nothing is connected: the read gives FFh and
            // is traced as having no device.
            device = display.has_value();
            value = display.value_or(FloatingBus);
            break;
        }
    }
    if (trace_) trace_->portIn(port, value, device);
    return value;
}

void SimulatedPc::outPort(uint16_t port, uint8_t value) {
    bool device = true;
    switch (port) {
        case pc::SystemControlPortB: speaker_.writePort61(value, clock_.now()); break;
        case pc::TimerCommandPort:
            // One command port serves all three counters, but counter 2 belongs to the speaker, so
            // both objects see each command.
            timer_.writeCommand(value, clock_.now());
            speaker_.writeTimerCommand(value, clock_.now());
            break;
        case pc::TimerCounter2Port: speaker_.writeTimerData(value, clock_.now()); break;
        case pc::TimerCounter0Port:
        case pc::TimerCounter1Port: timer_.writeData(port, value, clock_.now()); break;
        case InterruptController::CommandPort:
        case InterruptController::DataPort: pic_.writePort(port, value); break;
        case InterruptController::SecondCommandPort:
        case InterruptController::SecondDataPort: secondPic_.writePort(port, value); break;
        case KeyboardController::DataPort: break;  // commands to the keyboard itself change nothing here
        case KeyboardController::StatusPort: keyboard_.writeCommand(value); break;
        default: device = displayPorts_.out(port, value); break;
    }
    if (trace_) trace_->portOut(port, value, device);
}

void SimulatedPc::firmwareOut(uint16_t port, uint8_t value) {
    // Hiding the listener for the length of the write leaves its effect on the devices the same as
    // that of a program's write.
    TraceListener* const trace = trace_;
    trace_ = nullptr;
    outPort(port, value);
    trace_ = trace;
}

void SimulatedPc::dosText(TextStream stream, const pc::Registers& in, const pc::Registers& out,
                          std::string_view text) {
    // The call is traced whole, before its first character is put out.
    if (trace_) trace_->dosText(in, out, text);
    for (char character : text) {
        const auto byte = static_cast<uint8_t>(character);
        if (stream == TextStream::Console) {
            console_->put(byte);
        } else {
            std::fputc(byte, stderr);
        }
        videoServices_.teletype(byte);
    }
}

// A unit is 2801 passes of `loop`, each an instruction.
void SimulatedPc::countDownUnit() {
    constexpr uint64_t PassesPerUnit = 2801;
    // The charge carries fractions over from unit to unit. At the default instruction time a unit
    // is 9,976.9 us, so the first adds 9,976 and the second 9,977, 19,953 in total.
    const uint64_t microseconds =
        countDownCharge_ ? countDownCharge_->add(PassesPerUnit) : uint64_t{pc::MicrosecondsPerDelayUnit};
    if (trace_) trace_->countDownUnit(std::min(clock_.now() + microseconds, VirtualClock::Limit));
    clock_.advance(microseconds);
}

std::vector<ToneSegment> SimulatedPc::speakerTimeline() const {
    if (!timeline_) throw std::logic_error("the speaker's timeline is kept only with Config::keepSpeakerTimeline");
    return timeline_->upTo(clock_.now());
}

SimulatedPc& SimulatedPc::current() {
    if (installed) return *installed;
    // Built on the first call that finds no PC installed, then shared by later such calls, along
    // with whatever state they leave in it.
    static SimulatedPc fallback;
    return fallback;
}

void SimulatedPc::install(SimulatedPc* pc) { installed = pc; }

// The previous PC is noted before the new one replaces it, so scopes can nest; they must end in
// reverse order, and the previous PC must outlive the scope that will put it back.
CurrentPc::CurrentPc(SimulatedPc& pc) : previous_(installed) { SimulatedPc::install(&pc); }

CurrentPc::~CurrentPc() { SimulatedPc::install(previous_); }

}  // namespace sim
