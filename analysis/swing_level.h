// The level the speaker's wave swings to: most samples of a sound sit
// there. Kept as a histogram of magnitudes on the 16-bit grid, so the
// median of the loud samples is exact for 16-bit input, in fixed memory.
#pragma once

#include <array>
#include <cstdint>

namespace tools {

class SwingLevel {
public:
    // Magnitudes below this absolute level are hiss or dither, never sound.
    static constexpr double SilenceThresholdDbfs = -40.0;
    static double silenceThreshold();

    void add(double sample);
    // The median of the samples louder than a tenth of the peak (and than
    // the silence threshold) so far; 0 when there are none. Takes a pass
    // over the histogram, so call it once a block.
    double estimate() const;

private:
    static constexpr int Steps = 32768;  // a 16-bit sample's magnitudes
    std::array<uint64_t, Steps + 1> counts_{};
    int peak_ = 0;
};

}  // namespace tools
