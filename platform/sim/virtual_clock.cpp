// Every deadline counts from the first wait, so individual late wake-ups
// never add up.
#include "virtual_clock.h"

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
    now_ = pastLimit ? Limit : now_ + microseconds;
    if (pacing_ == Pacing::RealTime) SleepUntil(anchor_ + Microseconds(now_));  // a stop ends it at once
    ThrowIfStopRequested();
    if (pastLimit) throw ClockLimitReached();
}

}  // namespace sim
