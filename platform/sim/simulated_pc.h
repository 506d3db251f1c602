// A whole simulated PC: display adapter, memory size, interval timer
// counter 2 with the speaker, a virtual clock and a console. It answers the
// same interrupts and ports as the real one, and the host binding of the
// platform calls forwards to the current instance.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "answer.h"
#include "console_sink.h"
#include "devices/display_ports.h"
#include "instruction_time.h"
#include "key_source.h"
#include "platform/pc.h"
#include "speaker.h"
#include "teletype.h"
#include "trace.h"
#include "video_adapter.h"
#include "virtual_clock.h"

namespace sim {

struct Config {
    Adapter adapter = Adapter::Colour;
    uint16_t memoryKb = 640;
    // The mode reported before the first mode set; 3 (colour) or 7 (mono)
    // when not given.
    std::optional<uint8_t> initialMode;
    // Bits 0-3 of port 61h as the firmware left them (the rest are the
    // hardware's: reads give the refresh toggle and the timer's output).
    uint8_t port61AtStart = 0x00;
    // The firmware's wait, int 15h function 86h; without it the call comes
    // back with the carry flag set, as on a PC/XT.
    bool firmwareWait = true;
    Pacing pacing = Pacing::None;
    // Whether speakerTimeline() has the whole run. It grows with the run,
    // so only tests and short programs ask for it.
    bool keepSpeakerTimeline = false;
    // What a pass of the count-down loop takes, as an instruction of the
    // processor in front of the PC; by default the unit's nominal 10 ms.
    std::optional<InstructionTime> instructionTime;
};

class SimulatedPc {
public:
    explicit SimulatedPc(const Config& config = Config{});
    ~SimulatedPc();
    SimulatedPc(const SimulatedPc&) = delete;
    SimulatedPc& operator=(const SimulatedPc&) = delete;

    // The console sink is not owned; by default characters go to standard output.
    void setConsole(ConsoleSink& sink) { console_ = &sink; }
    // Starts tracing to out (not owned); the trace is flushed when it ends.
    void startTrace(std::ostream& out);
    // Starts telling listener (not owned) every event instead.
    void startTrace(TraceListener& listener);
    void stopTrace();

    // The PC's side of the platform calls. An interrupt the PC does not
    // provide leaves the registers as they were.
    Answer interrupt(uint8_t number, pc::Registers& regs);
    uint8_t inPort(uint16_t port);
    void outPort(uint16_t port, uint8_t value);
    void countDownUnit();

    // DOS's text services (int 21h functions 09h and 40h), whose text lies
    // in the program's memory, not here: the characters reach the display,
    // and the console (or, for the error stream, the host's standard error)
    // as those of function 02h do. The call is traced as one line with its
    // text.
    enum class TextStream { Console, Error };
    void dosText(TextStream stream, const pc::Registers& in, const pc::Registers& out, std::string_view text);

    // A service answered in front of the simulated PC (DOS's), traced as
    // the PC's own are.
    void traceInterrupt(uint8_t number, const pc::Registers& in, const pc::Registers& out, Answer answer) {
        if (trace_) trace_->interrupt(number, in, out, answer);
    }

    const Config& config() const { return config_; }
    VideoAdapter& video() { return video_; }
    const VideoAdapter& video() const { return video_; }
    Speaker& speaker() { return speaker_; }
    const Speaker& speaker() const { return speaker_; }
    const VirtualClock& clock() const { return clock_; }
    VirtualClock& clock() { return clock_; }
    // A source of keys for the keyboard (not owned; it must outlive the run).
    void addKeySource(KeySource& source) { keySources_.push_back(&source); }
    const std::vector<KeySource*>& keySources() const { return keySources_; }
    // Everything the speaker sounded up to now; only with
    // Config::keepSpeakerTimeline (else it throws std::logic_error).
    std::vector<ToneSegment> speakerTimeline() const;

    // The machine the platform calls reach. Installing nullptr goes back to
    // a default colour PC made on first use.
    static SimulatedPc& current();
    static void install(SimulatedPc* pc);

private:
    bool videoFirmware(pc::Registers& regs);
    bool memorySizeFirmware(pc::Registers& regs);
    bool dosServices(pc::Registers& regs);
    Answer systemServices(pc::Registers& regs);
    void wait(uint64_t microseconds);

    Config config_;
    VideoAdapter video_;
    DisplayPorts displayPorts_{config_.adapter, video_.registers()};
    Teletype teletype_{video_};  // the console also appears on the display
    Speaker speaker_;
    std::unique_ptr<SpeakerTimeline> timeline_;  // with Config::keepSpeakerTimeline
    VirtualClock clock_;
    std::optional<InstructionCharge> countDownCharge_;
    StandardOutputSink standardOutput_;
    ConsoleSink* console_;
    std::unique_ptr<Trace> textTrace_;
    TraceListener* trace_ = nullptr;
    std::vector<KeySource*> keySources_;
};

// Installs a machine as current for a scope, and puts back the previous one.
class CurrentPc {
public:
    explicit CurrentPc(SimulatedPc& pc);
    ~CurrentPc();
    CurrentPc(const CurrentPc&) = delete;
    CurrentPc& operator=(const CurrentPc&) = delete;

private:
    SimulatedPc* previous_;
};

}  // namespace sim
