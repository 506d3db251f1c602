// A first-order high-pass filter, for recordings that hold a silent speaker
// at a steady level rather than at zero (DOSBox's does): the steady level
// falls away to rest, while the tones' swings, far above the corner, keep
// their shape and their edges' times.
#pragma once

#include <cmath>
#include <numbers>
#include <span>

namespace tools {

class HighPass {
public:
    HighPass(double cornerHz, int sampleRate)
        : keep_(1.0 / (1.0 + 2.0 * std::numbers::pi * cornerHz / sampleRate)) {}

    void apply(std::span<double> samples) {
        for (double& sample : samples) {
            const double input = sample;
            output_ = keep_ * (output_ + input - input_);
            input_ = input;
            sample = output_;
        }
    }

private:
    double keep_;  // RC / (RC + the sample time)
    double input_ = 0.0;
    double output_ = 0.0;
};

}  // namespace tools
