// Records the simulated PC's trace as it happens (sim::TraceListener), so
// that the checks see the routine set's conversation with the PC as the PC
// saw it, not as the PC's models later report it. A firmware wait repeated
// call after identical call, as a long delay makes it, is kept as one call
// with its count and one wait with the sum: a delay of 65,535 units is a
// few lines to check, not 42,000.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"
#include "platform/sim/trace.h"

namespace fuzz {

struct TraceLine {
    enum class Kind { Interrupt, PortOut, PortIn, Wait, CountDown };
    Kind kind = Kind::Interrupt;
    uint8_t number = 0;  // interrupt number
    pc::Registers in;    // registers given to the interrupt
    pc::Registers out;   // and as it left them
    sim::Answer answer = sim::Answer::Done;
    std::string text;    // a DOS text service's text
    uint16_t port = 0;
    uint8_t value = 0;   // byte written or read
    bool device = true;  // a device answered the port
    // An interrupt: how many times it was made in a row, each followed by
    // the wait on the next line. A wait: how many waits it sums; a
    // count-down: how many units.
    uint64_t repeat = 1;
    uint64_t microseconds = 0;  // how long a wait line waited, in all

    bool isInterrupt(uint8_t n) const { return kind == Kind::Interrupt && number == n; }
    bool isPortOut(uint16_t p) const { return kind == Kind::PortOut && port == p; }
    bool isPortIn(uint16_t p) const { return kind == Kind::PortIn && port == p; }
    // An interrupt the PC provided (and did not refuse), a port with a device.
    bool answered() const;
};

// The line in words, for reports.
std::string Describe(const TraceLine& line);

class TraceRecorder final : public sim::TraceListener {
public:
    void interrupt(uint8_t number, const pc::Registers& in, const pc::Registers& out,
                   sim::Answer answer) override;
    void dosText(const pc::Registers& in, const pc::Registers& out, std::string_view text) override;
    void portOut(uint16_t port, uint8_t value, bool device) override;
    void portIn(uint16_t port, uint8_t value, bool device) override;
    void wait(uint64_t microseconds, uint64_t clockAfter) override;
    void countDownUnit(uint64_t clockAfter) override;

    // Hands over the lines so far (lines' old content is dropped) and starts
    // afresh; both vectors keep their room, so a call's trace allocates
    // nothing once the first calls have been made.
    void takeInto(std::vector<TraceLine>& lines);

private:
    void add(TraceLine line);
    void settleCall();
    bool repeatsLastCall(uint8_t number, const pc::Registers& in, const pc::Registers& out,
                         sim::Answer answer) const;

    std::vector<TraceLine> lines_;
    // The run of calls before the last line was counted one more for a call
    // just made, whose wait has not come yet.
    bool callAwaitsItsWait_ = false;
};

// How many microseconds this line of the trace waited; nothing when it is
// not part of a wait. Every check of how long Tone waited reads the trace through
// here alone. A delay is the firmware's wait (int 15h AH=86h, CX:DX
// microseconds, a second at most a call) followed by the wait it made, or,
// where the firmware refuses, passes of the count-down loop.
std::optional<uint64_t> DelayMicrosecondsOf(const TraceLine& line);

}  // namespace fuzz
