// The simulated PC's clock, counted in delay units, and how long a unit
// lasts in real time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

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

    // Called as each wait begins, before virtual time moves on: what the
    // PC shows then, it shows for the whole wait. A live window takes its
    // pictures here.
    void setWaitListener(std::function<void()> listener) { waitListener_ = std::move(listener); }

private:
    Pacing pacing_;
    uint64_t units_ = 0;
    bool anchored_ = false;
    std::chrono::steady_clock::time_point anchor_;
    std::function<void()> waitListener_;
};

}  // namespace sim
