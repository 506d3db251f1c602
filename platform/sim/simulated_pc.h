// A whole simulated PC: conventional memory with the vector table and the
// BIOS data area, the firmware's ROM, display adapter, interval timer with
// the speaker, interrupt controller, keyboard controller, a virtual clock
// and a console. It answers the same interrupts and ports as the real one,
// and the host binding of the platform calls forwards to the current
// instance.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "answer.h"
#include "console_sink.h"
#include "instruction_time.h"
#include "platform/pc.h"
#include "platform/sim/devices/conventional_memory.h"
#include "platform/sim/devices/display_ports.h"
#include "platform/sim/devices/interrupt_controller.h"
#include "platform/sim/devices/interval_timer.h"
#include "platform/sim/devices/keyboard_controller.h"
#include "platform/sim/devices/speaker.h"
#include "platform/sim/firmware/absent_devices.h"
#include "platform/sim/firmware/clock_services.h"
#include "platform/sim/firmware/keyboard_services.h"
#include "platform/sim/firmware/rom.h"
#include "platform/sim/firmware/system_services.h"
#include "platform/sim/firmware/video_services.h"
#include "platform/sim/key_source.h"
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
    // Whether the trace has a line for each hardware interrupt taken.
    bool traceHardwareInterrupts = false;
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
    // provide leaves the registers as they were. A service that must wait
    // (int 16h 00h with no key) answers Answer::Waits, untraced, and is
    // called again after the next interrupt; Answer::WaitsForever when
    // nothing could ever end the wait.
    Answer interrupt(uint8_t number, pc::Registers& regs, const CallExtras& extras = {});
    // The last video mode a program asked for that the adapter cannot show.
    std::optional<uint8_t> refusedMode() const { return videoServices_.refusedMode(); }
    // "mode 13h (a VGA's)": the mode with the adapter it belongs to.
    static std::string ModeName(uint8_t mode);
    // The zero flag the last service returned, for those that return one
    // (int 16h 01h and 11h).
    std::optional<bool> zeroFlag() const { return zeroFlag_; }
    // The ES the last service returned, for those that return one (int 15h
    // C0h: the ROM's segment, where its configuration table is).
    std::optional<uint16_t> extraSegment() const { return extraSegment_; }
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

    // A character DOS echoes as it reads the keyboard: on the console and the
    // display, as function 02h writes it, untraced (the call that echoes is
    // traced whole).
    void echo(uint8_t character);

    // A service answered in front of the simulated PC (DOS's), traced as
    // the PC's own are.
    void traceInterrupt(uint8_t number, const pc::Registers& in, const pc::Registers& out, Answer answer) {
        if (trace_) trace_->interrupt(number, in, out, answer);
    }

    // The keyboard's sources of keys (not owned), asked in the order added.
    void addKeySource(KeySource& source) { keyboard_.addSource(source); }

    // The hardware interrupts, for a processor in front of the PC. The
    // devices are brought up to the clock's time first.
    std::optional<uint8_t> pendingInterrupt();  // the vector, when IF allows
    uint8_t acknowledgeInterrupt();
    // hlt with the interrupt flag set: the clock goes on to the next
    // interrupt request; false, with the clock unmoved, when none can come.
    bool waitForInterrupt();
    // The work of the ROM's hardware-interrupt handlers (Rom::Work).
    void timerTick() { clockServices_.tick(); }
    // True for Ctrl-Break, whose interrupt ends in breakKeyStored, after int 1Bh.
    bool keystroke();
    void breakKeyStored();
    // The end of the interrupt in service: on both controllers when it came
    // through the cascade, the second's first, as the AT's handlers end it.
    void endOfInterrupt();

    const Config& config() const { return config_; }
    ConventionalMemory& memory() { return memory_; }
    const ConventionalMemory& memory() const { return memory_; }
    BiosDataArea dataArea() { return BiosDataArea(memory_.bytes().subspan(bda::Address, bda::Bytes)); }
    Rom& rom() { return rom_; }
    const InterruptController& interruptController() const { return pic_; }
    const InterruptController& secondInterruptController() const { return secondPic_; }
    // A device of IRQ 8 to 15 raises its line (none is simulated yet).
    void raiseSecondLine(uint8_t line) { secondPic_.raise(line); }
    VideoAdapter& video() { return video_; }
    const VideoAdapter& video() const { return video_; }
    Speaker& speaker() { return speaker_; }
    const Speaker& speaker() const { return speaker_; }
    const VirtualClock& clock() const { return clock_; }
    VirtualClock& clock() { return clock_; }
    // Everything the speaker sounded up to now; only with
    // Config::keepSpeakerTimeline (else it throws std::logic_error).
    std::vector<ToneSegment> speakerTimeline() const;

    // The machine the platform calls reach. Installing nullptr goes back to
    // a default colour PC made on first use.
    static SimulatedPc& current();
    static void install(SimulatedPc* pc);

private:
    void powerOn();
    bool memorySizeFirmware(pc::Registers& regs);
    bool dosServices(pc::Registers& regs);
    Answer keyboardFirmware(pc::Registers& regs);
    Answer firmware(uint8_t number, pc::Registers& regs, const CallExtras& extras);
    void wait(uint64_t microseconds);
    // A port write of the firmware's own, which the trace leaves out.
    void firmwareOut(uint16_t port, uint8_t value);
    void updateDevices();
    void countTicksOfWait(uint64_t end);
    void bell();
    bool firmwareOwnsTheTick() const;
    std::optional<uint64_t> nextRequest() const;

    Config config_;
    ConventionalMemory memory_;
    Rom rom_;
    VideoAdapter video_;
    DisplayPorts displayPorts_{config_.adapter, video_.registers()};
    Teletype teletype_{video_};  // the console also appears on the display
    VideoServices videoServices_;
    KeyboardServices keyboardServices_;
    ClockServices clockServices_;
    SystemServices systemServices_{config_.firmwareWait};
    AbsentDevices absentDevices_{dataArea()};
    IntervalTimer timer_;
    InterruptController pic_;
    InterruptController secondPic_{InterruptController::Role::Second};
    KeyboardController keyboard_;
    uint64_t devicesUpdatedAt_ = 0;
    std::optional<bool> zeroFlag_;
    std::optional<uint16_t> extraSegment_;
    Speaker speaker_;
    std::unique_ptr<SpeakerTimeline> timeline_;  // with Config::keepSpeakerTimeline
    VirtualClock clock_;
    std::optional<InstructionCharge> countDownCharge_;
    StandardOutputSink standardOutput_;
    ConsoleSink* console_;
    std::unique_ptr<Trace> textTrace_;
    TraceListener* trace_ = nullptr;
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
