// The PC speaker as 48 kHz audio. Every edge of timer counter 2's output is
// placed at its exact time as a band-limited step (an integrated
// Kaiser-windowed sinc), so the square wave carries no harmonics past the
// Nyquist frequency to fold back, and each pitch is the input clock over
// the count, to the tick.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

#include "platform/sim/devices/speaker.h"

namespace tools {

constexpr int SampleRate = 48000;

class BandLimitedSpeaker {
public:
    // The steps are centred in the kernel, so the output lags this far.
    static constexpr int KernelLength = 64;
    static constexpr int Latency = KernelLength / 2;
    // Output level of the speaker cone when pushed out, and pulled in.
    static constexpr double Amplitude = 0.3;

    // From position (in samples) on, the speaker sounds what timer counter 2
    // drives it with in tone (its count, in input-clock ticks, and counting
    // mode; its times are the caller's), or is silent. Changes come in
    // order; one before the next sample to render takes effect at that sample.
    void sound(int64_t position, const sim::ToneSegment& tone);
    void silence(int64_t position);

    // The next samples, in -1..1. Where the level holds (silence, or a
    // count that makes no edges) and every step is paid off, the samples
    // are the level itself and go out in one stretch: the same values, at
    // the cost of a copy.
    void render(std::span<double> out);
    int64_t position() const { return position_; }

private:
    struct Change {
        int64_t position;
        bool sounding;
        sim::ToneSegment tone;
    };

    double renderOne();
    std::size_t heldSamples(std::size_t most) const;
    void apply(const Change& change);
    void startNextPhase();
    void step(double time, double level);
    double nextEdgeTime() const;

    std::deque<Change> pending_;
    int64_t position_ = 0;  // the next sample to render
    double level_ = 0.0;
    double correction_[KernelLength] = {};  // ring: what the steps still owe
    int64_t settledFrom_ = 0;  // the first sample the last step owes nothing

    bool sounding_ = false;
    bool periodic_ = false;
    int64_t toneStart_ = 0;
    uint64_t highTicks_ = 0;
    uint64_t lowTicks_ = 0;
    uint64_t edgeTick_ = 0;  // ticks from the tone's start to its next edge
    bool nextEdgeFalls_ = true;
};

}  // namespace tools
