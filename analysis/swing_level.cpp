/*
 * Counts magnitudes in a fixed table, then finds the median above a floor in two walks: one for
 * the total, one up to its middle.
 */
#include "analysis/swing_level.h"

#include <algorithm>
#include <cmath>

namespace tools {

double SwingLevel::silenceThreshold() { return std::pow(10.0, SilenceThresholdDbfs / 20.0); }

void SwingLevel::add(double sample) {
    // Capping at 1.0 keeps the step within the table, whose last index is Steps.
    const double magnitude = std::min(std::abs(sample), 1.0);
    const int step = static_cast<int>(std::lround(magnitude * Steps));
    ++counts_[static_cast<std::size_t>(step)];
    peak_ = std::max(peak_, step);
}

double SwingLevel::estimate() const {
    const double floor = std::max(0.1 * peak_, silenceThreshold() * Steps);
    // With a peak of 20000 the floor is 2000, above the silence threshold's 327.68, so counting
    // starts at 2001.
    const int first = static_cast<int>(std::floor(floor)) + 1;  // louder than the floor
    uint64_t loud = 0;
    for (int step = first; step <= peak_; ++step) loud += counts_[static_cast<std::size_t>(step)];
    if (loud == 0) return 0.0;
    uint64_t below = 0;
    for (int step = first; step <= peak_; ++step) {
        below += counts_[static_cast<std::size_t>(step)];
        if (below > loud / 2) return static_cast<double>(step) / Steps;
    }
    return static_cast<double>(peak_) / Steps;
}

}  // namespace tools
