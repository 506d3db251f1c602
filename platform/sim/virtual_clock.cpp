// Every deadline counts from the first wait, so individual late wake-ups
// never add up.
#include "virtual_clock.h"

#include <algorithm>
#include <string>

#include "run_stop.h"

namespace sim {

ClockLimitReached::ClockLimitReached()
    : std::runtime_error("the simulated PC's clock reached its limit (" + std::to_string(VirtualClock::Limit) +
                         " us)") {}

void VirtualClock::advance(uint64_t microseconds) {
    if (waitListener_) waitListener_();
    if (pacing_ == Pacing::RealTime && !anchored_) {
        anchor_ = std::chrono::steady_clock::now() - Microseconds(now_);
        anchored_ = true;
    }
    // now_ never passes Limit, so the room left cannot underflow.
    const bool pastLimit = microseconds > Limit - now_;
    const uint64_t before = now_;
    now_ = pastLimit ? Limit : now_ + microseconds;
    if (pacing_ == Pacing::RealTime) {
        try {
            SleepUntil(anchor_ + Microseconds(now_));  // a stop ends it at once
        } catch (const RunStopped&) {
            // The run stopped part of the way: the clock stands where real
            // time had brought it, so what is written of the run ends there.
            const auto reached = std::chrono::duration_cast<Microseconds>(std::chrono::steady_clock::now() - anchor_);
            now_ = std::clamp(static_cast<uint64_t>(std::max<int64_t>(reached.count(), 0)), before, now_);
            throw;
        }
    }
    ThrowIfStopRequested();
    if (pastLimit) throw ClockLimitReached();
}

}  // namespace sim
