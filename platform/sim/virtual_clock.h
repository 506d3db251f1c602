// The simulated PC's clock, counted in delay units, and how long a unit
// lasts in real time.
#pragma once

#include <chrono>
#include <cstdint>

namespace sim {

enum class Pacing {
    None,      // units take no real time (tests, fast runs)
    RealTime,  // each unit 10 ms, paced by deadline so that no error builds up
};

class VirtualClock {
public:
    static constexpr std::chrono::milliseconds UnitLength{10};

    explicit VirtualClock(Pacing pacing) : pacing_(pacing) {}

    uint64_t now() const { return units_; }
    Pacing pacing() const { return pacing_; }
    // Advances one unit; in real time, returns at that unit's deadline.
    void advance();

private:
    Pacing pacing_;
    uint64_t units_ = 0;
    bool anchored_ = false;
    std::chrono::steady_clock::time_point anchor_;
};

}  // namespace sim
