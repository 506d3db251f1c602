// Whole dots since time 0, in integers, exact for every value the virtual
// clock reaches: the microseconds are split at a whole number of clock
// periods, so no product passes 2^64.
#include "beam_timing.h"

namespace sim {

double BeamTiming::lineRateHz() const {
    return 1e6 * static_cast<double>(clockNumerator) / static_cast<double>(clockDenominator) / dotsPerLine;
}

double BeamTiming::frameRateHz() const { return lineRateHz() / linesPerFrame; }

BeamPosition BeamAt(const BeamTiming& timing, uint64_t microseconds) {
    const uint64_t periods = microseconds / timing.clockDenominator;
    const uint64_t rest = microseconds % timing.clockDenominator;
    const uint64_t dots = periods * timing.clockNumerator + rest * timing.clockNumerator / timing.clockDenominator;
    const uint64_t line = dots / timing.dotsPerLine;
    return {line / timing.linesPerFrame, static_cast<uint32_t>(line % timing.linesPerFrame),
            static_cast<uint32_t>(dots % timing.dotsPerLine)};
}

}  // namespace sim
