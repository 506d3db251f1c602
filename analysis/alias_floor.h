// How far below a tone's fundamental the energy between its harmonics
// stays, measured on a window of the tone away from its start and end.
// The window is taken as the tone plays, since its end is not known yet.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tools {

class AliasWindow {
public:
    static constexpr double MarginSeconds = 0.02;  // left out after the start and before the end
    static constexpr std::size_t LargestWindow = 1 << 14;
    static constexpr std::size_t SmallestWindow = 1 << 10;

    // Samples are kept from this time on, up to the largest window.
    void startAt(double time);
    void offer(int64_t number, double sample);

    // In dB, for a tone from start to end at hertz: the energy between the
    // harmonics (DC included) over the fundamental's; none when the tone is
    // too short for the smallest window.
    std::optional<double> floorDb(double start, double end, double hertz, int sampleRate) const;

private:
    int64_t first_ = 0;
    std::vector<double> samples_;
};

}  // namespace tools
