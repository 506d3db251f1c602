// A line of text for every firmware call, port access and wait, in order.
// Consecutive delay units are written as one line when the wait ends.
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/pc.h"

namespace sim {

class Trace {
public:
    explicit Trace(std::ostream& out) : out_(out) {}
    ~Trace() { flush(); }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    void interrupt(uint8_t number, const pc::Registers& in, const pc::Registers& out,
                   bool provided);
    void portOut(uint16_t port, uint8_t value, bool device);
    void portIn(uint16_t port, uint8_t value, bool device);
    void delayUnit(uint64_t clockAfter);
    void flush();

private:
    void endWait();

    std::ostream& out_;
    uint64_t waitedUnits_ = 0;
    uint64_t clockAtWaitEnd_ = 0;
};

}  // namespace sim
