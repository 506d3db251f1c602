// The simulated PC's clock, counted in microseconds, and how it keeps pace
// with real time.
#pragma once

#include <chrono>
#include <cstdint>

namespace sim {

enum class Pacing {
    None,      // waits take no real time (tests, fast runs)
    RealTime,  // each wait lasts its length, paced by deadline so that no error builds up
};

class VirtualClock {
public:
    using Microseconds = std::chrono::microseconds;

    explicit VirtualClock(Pacing pacing) : pacing_(pacing) {}

    // Microseconds since the machine started.
    uint64_t now() const { return now_; }
    Pacing pacing() const { return pacing_; }
    // Advances by microseconds; in real time, returns at the new time's deadline.
    void advance(uint64_t microseconds);

private:
    Pacing pacing_;
    uint64_t now_ = 0;
    bool anchored_ = false;
    std::chrono::steady_clock::time_point anchor_;
};

}  // namespace sim
