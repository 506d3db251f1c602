// The simulated PC's clock, counted in microseconds, and how it keeps pace
// with real time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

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

    // Called as each wait begins, before virtual time moves on: what the
    // PC shows then, it shows for the whole wait. A live window takes its
    // pictures here.
    void setWaitListener(std::function<void()> listener) { waitListener_ = std::move(listener); }

private:
    Pacing pacing_;
    uint64_t now_ = 0;
    bool anchored_ = false;
    std::chrono::steady_clock::time_point anchor_;
    std::function<void()> waitListener_;
};

}  // namespace sim
