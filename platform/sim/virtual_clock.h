// The simulated PC's clock, counted in microseconds, and how it keeps pace
// with real time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>

namespace sim {

enum class Pacing {
    None,      // waits take no real time (tests, fast runs)
    RealTime,  // each wait lasts its length, paced by deadline so that no error builds up
};

// Thrown by a wait that would take the clock past its limit, once the
// clock stands at the limit: the simulated PC cannot go on.
class ClockLimitReached : public std::runtime_error {
public:
    ClockLimitReached();
};

class VirtualClock {
public:
    using Microseconds = std::chrono::microseconds;

    // The clock stops here, 2^53 us (about 285 years): every time up to it
    // is exact as a double (the synthesis places edges with them) and, in
    // nanoseconds, fits the signed 64-bit count of the host's clocks.
    static constexpr uint64_t Limit = uint64_t{1} << 53;

    explicit VirtualClock(Pacing pacing) : pacing_(pacing) {}

    // Microseconds since the machine started, never past Limit.
    uint64_t now() const { return now_; }
    Pacing pacing() const { return pacing_; }
    // Advances by microseconds; in real time, returns at the new time's
    // deadline, or throws RunStopped at a stop request with the clock where
    // real time had reached. An advance past Limit stops the clock at Limit
    // and throws ClockLimitReached.
    void advance(uint64_t microseconds);

    // Called as each wait begins, before virtual time moves on: what the
    // PC shows then, it shows for the whole wait. A live window takes its
    // pictures here.
    void setWaitListener(std::function<void()> listener) { waitListener_ = std::move(listener); }

private:
    Pacing pacing_;
    uint64_t now_ = 0;  // at most Limit
    bool anchored_ = false;
    std::chrono::steady_clock::time_point anchor_;
    std::function<void()> waitListener_;
};

}  // namespace sim
