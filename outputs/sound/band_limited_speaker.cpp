// Each step adds its full height to the running level at once and owes the
// difference to the band-limited step over the next KernelLength samples;
// the owed amounts are kept in a ring indexed by sample.
#include "outputs/sound/band_limited_speaker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/ports.h"

namespace tools {

namespace {

constexpr int Oversampling = 1024;        // table points per sample
constexpr double Cutoff = 0.44;            // of the sample rate: 21.1 kHz
constexpr double KaiserBeta = 10.0;        // about 100 dB of stop-band loss
constexpr int TableSize = BandLimitedSpeaker::KernelLength * Oversampling + 1;

// The modified Bessel function of the first kind, order 0, as its power
// series: the sum of ((x/2)^k / k!)^2. For the window's arguments (at most
// KaiserBeta) the terms fall below the sum's last bit within 30 or so.
// std::cyl_bessel_i would do, but not every C++ library has it.
double BesselI0(double x) {
    const double quarterSquare = x * x / 4.0;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; term > sum * 1e-17; ++k) {
        term *= quarterSquare / (static_cast<double>(k) * k);
        sum += term;
    }
    return sum;
}

// The windowed-sinc impulse, centred in [0, KernelLength].
double Kernel(double x) {
    const double half = BandLimitedSpeaker::KernelLength / 2.0;
    const double t = (x - half) / half;
    if (t <= -1.0 || t >= 1.0) return 0.0;
    const double window = BesselI0(KaiserBeta * std::sqrt(1.0 - t * t)) / BesselI0(KaiserBeta);
    const double u = 2.0 * Cutoff * (x - half);
    const double sinc = u == 0.0 ? 1.0 : std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
    return 2.0 * Cutoff * sinc * window;
}

// 1 minus the band-limited unit step, from the step's own time onwards:
// what a step still owes x samples after it.
struct Residual {
    std::array<double, TableSize> table{};

    Residual() {
        std::array<double, TableSize> integral{};
        double previous = Kernel(0.0);
        for (int i = 1; i < TableSize; ++i) {
            const double current = Kernel(static_cast<double>(i) / Oversampling);
            integral[i] = integral[i - 1] + (previous + current) / (2.0 * Oversampling);
            previous = current;
        }
        const double total = integral[TableSize - 1];
        for (int i = 0; i < TableSize; ++i) table[i] = 1.0 - integral[i] / total;
    }

    double at(double x) const {
        const double scaled = x * Oversampling;
        const int index = static_cast<int>(scaled);
        if (index >= TableSize - 1) return 0.0;
        const double fraction = scaled - index;
        return table[index] + (table[index + 1] - table[index]) * fraction;
    }
};

const Residual& ResidualTable() {
    static const Residual residual;
    return residual;
}

}  // namespace

void BandLimitedSpeaker::sound(int64_t position, const sim::ToneSegment& tone) {
    pending_.push_back(Change{position, true, tone});
}

void BandLimitedSpeaker::silence(int64_t position) { pending_.push_back(Change{position, false, {}}); }

void BandLimitedSpeaker::render(std::span<double> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t held = heldSamples(out.size() - done);
        if (held == 0) {
            out[done++] = renderOne();
            continue;
        }
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(done), held, level_);
        position_ += static_cast<int64_t>(held);
        done += held;
    }
}

// The next samples, up to most, that renderOne would make the level alone:
// no edge to come, the ring all zeros, no change due.
std::size_t BandLimitedSpeaker::heldSamples(std::size_t most) const {
    if ((sounding_ && periodic_) || position_ < settledFrom_) return 0;
    if (pending_.empty()) return most;
    const int64_t untilChange = pending_.front().position - position_;
    return untilChange <= 0 ? 0 : std::min(most, static_cast<std::size_t>(untilChange));
}

double BandLimitedSpeaker::renderOne() {
    const double now = static_cast<double>(position_);
    while (true) {
        const bool changeDue = !pending_.empty() && pending_.front().position <= position_;
        const double edge = nextEdgeTime();
        const bool edgeFirst = edge <= now && (!changeDue || edge < static_cast<double>(pending_.front().position));
        if (edgeFirst) {
            step(edge, nextEdgeFalls_ ? -Amplitude : Amplitude);
            startNextPhase();
        } else if (changeDue) {
            apply(pending_.front());
            pending_.pop_front();
        } else {
            break;
        }
    }
    double& owed = correction_[position_ % KernelLength];
    const double sample = level_ + owed;
    owed = 0.0;
    ++position_;
    return sample;
}

void BandLimitedSpeaker::apply(const Change& change) {
    // A change asked for in the past starts now.
    const int64_t start = change.position < position_ ? position_ : change.position;
    sounding_ = change.sounding;
    if (!sounding_) {
        periodic_ = false;
        step(static_cast<double>(start), 0.0);
        return;
    }
    // Mode 3: high for the first half of the count (rounded up), low for
    // the rest. Mode 2: low for one tick a period. Other modes hold a level.
    const uint64_t period = change.tone.count;
    const pc::CountingMode mode = change.tone.countingMode;
    highTicks_ = mode == pc::CountingMode::SquareWave ? (period + 1) / 2 : period - 1;
    lowTicks_ = period - highTicks_;
    periodic_ = (mode == pc::CountingMode::RateGenerator || mode == pc::CountingMode::SquareWave) && highTicks_ > 0 &&
                lowTicks_ > 0;
    toneStart_ = start;
    edgeTick_ = highTicks_;
    nextEdgeFalls_ = true;
    step(static_cast<double>(start), Amplitude);
}

void BandLimitedSpeaker::startNextPhase() {
    edgeTick_ += nextEdgeFalls_ ? lowTicks_ : highTicks_;
    nextEdgeFalls_ = !nextEdgeFalls_;
}

double BandLimitedSpeaker::nextEdgeTime() const {
    if (!sounding_ || !periodic_) return INFINITY;
    return static_cast<double>(toneStart_) +
           static_cast<double>(edgeTick_) * SampleRate / static_cast<double>(pc::TimerInputClockHz);
}

// A step to level at time, which lies within the sample being rendered
// (position_ - 1 < time <= position_).
void BandLimitedSpeaker::step(double time, double level) {
    const double height = level - level_;
    if (height == 0.0) return;
    level_ = level;
    settledFrom_ = position_ + KernelLength;
    const Residual& residual = ResidualTable();
    const double lag = static_cast<double>(position_) - time;
    for (int i = 0; i < KernelLength; ++i) {
        correction_[(position_ + i) % KernelLength] -= height * residual.at(lag + i);
    }
}

}  // namespace tools
