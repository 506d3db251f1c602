// A Blackman-Harris window and one FFT; bins within a few of a harmonic
// belong to that harmonic, the rest count as aliases.
#include "analysis/alias_floor.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "analysis/fft.h"

namespace tools {

namespace {

constexpr int GuardBins = 6;  // about each harmonic, window main lobe and margin

// Four-term Blackman-Harris: side lobes 92 dB down.
double BlackmanHarris(std::size_t i, std::size_t size) {
    const double phase = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size - 1);
    return 0.35875 - 0.48829 * std::cos(phase) + 0.14128 * std::cos(2 * phase) - 0.01168 * std::cos(3 * phase);
}

}  // namespace

// Rounds up so the first kept sample lies at or after time: 100.2 gives 101. Clearing lets the
// same window serve another tone.
void AliasWindow::startAt(double time) {
    first_ = static_cast<int64_t>(std::ceil(time));
    samples_.clear();
}

// Only values are stored, not numbers, so samples must be offered one by one in rising order for
// the window to be evenly spaced.
void AliasWindow::offer(int64_t number, double sample) {
    if (number < first_ || samples_.size() >= LargestWindow) return;
    // Nothing is allocated until a sample is kept, so a tone that ends before first_ costs no
    // memory.
    if (samples_.empty()) samples_.reserve(LargestWindow);
    samples_.push_back(sample);
}

std::optional<double> AliasWindow::floorDb(double start, double end, double hertz, int sampleRate) const {
    std::size_t size = LargestWindow;
    const double margin = MarginSeconds * sampleRate;
    // Halving from the largest window keeps the power of two that Fft needs. At 48000 Hz the
    // margin is 960, so a tone of 10000 samples leaves 8080: 16384 and 8192 are too long and 4096
    // is used, if that many samples were kept.
    while (size >= SmallestWindow && (static_cast<double>(size) > end - start - 2 * margin || size > samples_.size())) {
        size /= 2;
    }
    if (size < SmallestWindow) return std::nullopt;
    std::vector<std::complex<double>> spectrum(size);
    for (std::size_t i = 0; i < size; ++i) spectrum[i] = samples_[i] * BlackmanHarris(i, size);
    Fft(spectrum);

    const double binHertz = static_cast<double>(sampleRate) / static_cast<double>(size);
    double fundamental = 0.0;
    double between = 0.0;
    // The input is real, so the upper half of the spectrum mirrors the lower and is skipped.
    for (std::size_t bin = 0; bin <= size / 2; ++bin) {
        const double frequency = static_cast<double>(bin) * binHertz;
        const double harmonic = std::round(frequency / hertz);
        const bool nearHarmonic = std::abs(frequency - harmonic * hertz) <= GuardBins * binHertz;
        const double power = std::norm(spectrum[bin]);
        // Bins near zero frequency round to harmonic 0 and enter neither sum.
        if (nearHarmonic && harmonic == 1.0) fundamental += power;
        if (!nearHarmonic) between += power;
    }
    if (fundamental <= 0.0) return std::nullopt;
    // The tiny lower bound keeps the logarithm finite when nothing lies between the harmonics.
    return 10.0 * std::log10(std::max(between, 1e-300) / fundamental);
}

}  // namespace tools
