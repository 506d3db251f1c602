// A line of text for every firmware call, port access and wait, in order.
// Consecutive passes of the count-down loop are written as one line when
// they end.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

#include "answer.h"
#include "platform/pc.h"

namespace sim {

// What the trace hears, event by event, as the simulated PC answers. The
// text trace below is one listener; a checker may listen directly and
// spare itself writing and reading the text.
class TraceListener {
public:
    virtual ~TraceListener() = default;

    virtual void interrupt(uint8_t number, const pc::Registers& in, const pc::Registers& out,
                           Answer answer) = 0;
    // A DOS text service's call, with its text: int 21h ... "Hello\r\n"
    virtual void dosText(const pc::Registers& in, const pc::Registers& out, std::string_view text) = 0;
    virtual void portOut(uint16_t port, uint8_t value, bool device) = 0;
    virtual void portIn(uint16_t port, uint8_t value, bool device) = 0;
    virtual void wait(uint64_t microseconds, uint64_t clockAfter) = 0;
    virtual void countDownUnit(uint64_t clockAfter) = 0;
    // What the PC did that a call's registers do not show: a line of its own.
    virtual void note(std::string_view) {}
    // A hardware interrupt the processor takes (only when the machine's
    // configuration asks for these).
    virtual void hardwareInterrupt(uint8_t vector, uint64_t clock) {
        (void)vector;
        (void)clock;
    }
};

class Trace final : public TraceListener {
public:
    explicit Trace(std::ostream& out) : out_(out) {}
    ~Trace() override { flush(); }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    void interrupt(uint8_t number, const pc::Registers& in, const pc::Registers& out,
                   Answer answer) override;
    void dosText(const pc::Registers& in, const pc::Registers& out, std::string_view text) override;
    void portOut(uint16_t port, uint8_t value, bool device) override;
    void portIn(uint16_t port, uint8_t value, bool device) override;
    void wait(uint64_t microseconds, uint64_t clockAfter) override;
    void countDownUnit(uint64_t clockAfter) override;
    void note(std::string_view text) override;
    void hardwareInterrupt(uint8_t vector, uint64_t clock) override;
    void flush();

private:
    void endCountDown();

    std::ostream& out_;
    uint64_t countedUnits_ = 0;
    uint64_t clockAtCountDownEnd_ = 0;
};

}  // namespace sim
