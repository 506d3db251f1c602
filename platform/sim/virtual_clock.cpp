// Each unit's deadline counts from the first unit, so individual late
// wake-ups never add up.
#include "virtual_clock.h"

#include <thread>

#include "run_stop.h"

namespace sim {

void VirtualClock::advance() {
    if (waitListener_) waitListener_();
    if (pacing_ == Pacing::RealTime && !anchored_) {
        anchor_ = std::chrono::steady_clock::now() - units_ * UnitLength;
        anchored_ = true;
    }
    ++units_;
    if (pacing_ == Pacing::RealTime) std::this_thread::sleep_until(anchor_ + units_ * UnitLength);
    ThrowIfStopRequested();
}

}  // namespace sim
