// Every deadline counts from the first wait, so individual late wake-ups
// never add up.
#include "virtual_clock.h"

#include "run_stop.h"

namespace sim {

void VirtualClock::advance(uint64_t microseconds) {
    if (waitListener_) waitListener_();
    if (pacing_ == Pacing::RealTime && !anchored_) {
        anchor_ = std::chrono::steady_clock::now() - Microseconds(now_);
        anchored_ = true;
    }
    now_ += microseconds;
    if (pacing_ == Pacing::RealTime) SleepUntil(anchor_ + Microseconds(now_));  // a stop ends it at once
    ThrowIfStopRequested();
}

}  // namespace sim
