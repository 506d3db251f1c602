// The simulated PC's interrupt dispatch, ports and clock.
#include "simulated_pc.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/firmware.h"
#include "platform/ports.h"

namespace sim {

namespace {

// What an unconnected port reads on the PC bus.
constexpr uint8_t FloatingBus = 0xFF;

constexpr uint64_t MicrosecondsPerSecond = 1000000;
constexpr uint64_t LongestWait = 0xFFFFFFFF;  // CX:DX
// The wait's tick arithmetic holds for every clock up to the limit.
static_assert(VirtualClock::Limit <= UINT64_MAX / pc::ClockTicksPerSecond);
constexpr uint64_t LatestEndTick =
    VirtualClock::Limit * pc::ClockTicksPerSecond / MicrosecondsPerSecond + LongestWait / pc::AtMicrosecondsPerTick + 1;
static_assert(LatestEndTick <= (UINT64_MAX - pc::ClockTicksPerSecond) / MicrosecondsPerSecond);

SimulatedPc* installed = nullptr;

uint8_t InitialMode(const Config& config) {
    if (config.initialMode) return *config.initialMode;
    return config.adapter == Adapter::Colour ? 3 : 7;
}

}  // namespace

SimulatedPc::SimulatedPc(const Config& config)
    : config_(config),
      video_(config.adapter, InitialMode(config)),
      speaker_(config.port61AtStart),
      clock_(config.pacing),
      console_(&standardOutput_) {
    if (config.keepSpeakerTimeline) timeline_ = std::make_unique<SpeakerTimeline>(speaker_);
    if (config.instructionTime) countDownCharge_.emplace(*config.instructionTime);
}

SimulatedPc::~SimulatedPc() {
    if (installed == this) installed = nullptr;
}

void SimulatedPc::startTrace(std::ostream& out) {
    stopTrace();
    textTrace_ = std::make_unique<Trace>(out);
    trace_ = textTrace_.get();
}

void SimulatedPc::startTrace(TraceListener& listener) {
    stopTrace();
    trace_ = &listener;
}

void SimulatedPc::stopTrace() {
    trace_ = nullptr;
    textTrace_.reset();
}

Answer SimulatedPc::interrupt(uint8_t number, pc::Registers& regs) {
    const pc::Registers in = regs;
    Answer answer = Answer::NotProvided;
    const auto done = [](bool provided) { return provided ? Answer::Done : Answer::NotProvided; };
    switch (number) {
        case pc::VideoInterruptNumber: answer = done(videoFirmware(regs)); break;
        case pc::MemorySizeInterruptNumber: answer = done(memorySizeFirmware(regs)); break;
        case pc::DosInterruptNumber: answer = done(dosServices(regs)); break;
        case pc::SystemServicesInterruptNumber: answer = systemServices(regs); break;
        default: break;
    }
    if (answer == Answer::NotProvided) regs = in;
    if (trace_) trace_->interrupt(number, in, regs, answer);
    if (answer == Answer::Done && number == pc::SystemServicesInterruptNumber) {
        wait((uint64_t{in.cx} << 16) | in.dx);
    }
    return answer;
}

bool SimulatedPc::memorySizeFirmware(pc::Registers& regs) {
    regs.ax = config_.memoryKb;
    return true;
}

bool SimulatedPc::dosServices(pc::Registers& regs) {
    if (regs.ah() != pc::DosCharacterOutput) return false;
    console_->put(regs.dl());
    teletype_.write(regs.dl());
    regs.setAl(regs.dl());  // DOS hands back the character written
    return true;
}

// The wait of CX:DX microseconds, as the AT's firmware makes it: counted
// down by 976 us at each tick of the real-time clock's 1,024 Hz interrupt,
// ending at the tick that takes it below zero. A refusal leaves AH 86h, as
// the firmware of the PC/XT, which has no such wait, answers.
Answer SimulatedPc::systemServices(pc::Registers& regs) {
    if (regs.ah() != pc::SystemWait) return Answer::NotProvided;
    return config_.firmwareWait ? Answer::Done : Answer::Refused;
}

// A wait past the clock's limit is traced as far as it gets.
void SimulatedPc::wait(uint64_t microseconds) {
    const uint64_t now = clock_.now();
    // Tick n of the clock falls at n / 1024 s, at the latest whole microsecond.
    const uint64_t ticksPassed = now * pc::ClockTicksPerSecond / MicrosecondsPerSecond;
    const uint64_t endTick = ticksPassed + std::min(microseconds, LongestWait) / pc::AtMicrosecondsPerTick + 1;
    const uint64_t end = (endTick * MicrosecondsPerSecond + pc::ClockTicksPerSecond - 1) / pc::ClockTicksPerSecond;
    const uint64_t reached = std::min(end, VirtualClock::Limit);
    if (trace_) trace_->wait(reached - now, reached);
    clock_.advance(end - now);
}

uint8_t SimulatedPc::inPort(uint16_t port) {
    uint8_t value = FloatingBus;
    bool device = true;
    switch (port) {
        case pc::SystemControlPortB: value = speaker_.readPort61(clock_.now()); break;
        case pc::TimerCounter2Port: value = speaker_.readTimerData(); break;
        default: {
            const auto display = displayPorts_.in(port, clock_.now());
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
        case pc::TimerCommandPort: speaker_.writeTimerCommand(value, clock_.now()); break;
        case pc::TimerCounter2Port: speaker_.writeTimerData(value, clock_.now()); break;
        default: device = displayPorts_.out(port, value); break;
    }
    if (trace_) trace_->portOut(port, value, device);
}

void SimulatedPc::dosText(TextStream stream, const pc::Registers& in, const pc::Registers& out,
                          std::string_view text) {
    if (trace_) trace_->dosText(in, out, text);
    for (char character : text) {
        const auto byte = static_cast<uint8_t>(character);
        if (stream == TextStream::Console) {
            console_->put(byte);
        } else {
            std::fputc(byte, stderr);
        }
        teletype_.write(byte);
    }
}

// A unit is 2801 passes of `loop`, each an instruction.
void SimulatedPc::countDownUnit() {
    constexpr uint64_t PassesPerUnit = 2801;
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
    static SimulatedPc fallback;
    return fallback;
}

void SimulatedPc::install(SimulatedPc* pc) { installed = pc; }

CurrentPc::CurrentPc(SimulatedPc& pc) : previous_(installed) { SimulatedPc::install(&pc); }

CurrentPc::~CurrentPc() { SimulatedPc::install(previous_); }

}  // namespace sim
