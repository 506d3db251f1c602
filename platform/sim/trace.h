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

class Trace {
public:
    explicit Trace(std::ostream& out) : out_(out) {}
    ~Trace() { flush(); }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    void interrupt(uint8_t number, const pc::Registers& in, const pc::Registers& out,
                   Answer answer);
    // A DOS text service's call, with its text: int 21h ... "Hello\r\n"
    void dosText(const pc::Registers& in, const pc::Registers& out, std::string_view text);
    void portOut(uint16_t port, uint8_t value, bool device);
    void portIn(uint16_t port, uint8_t value, bool device);
    void wait(uint64_t microseconds, uint64_t clockAfter);
    void countDownUnit(uint64_t clockAfter);
    void flush();

private:
    void endCountDown();

    std::ostream& out_;
    uint64_t countedUnits_ = 0;
    uint64_t clockAtCountDownEnd_ = 0;
};

}  // namespace sim
