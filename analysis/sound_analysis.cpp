// The speaker's wave sits at three levels (out, in, rest), so its edges
// are found with thresholds at half the level and timed where the wave
// crosses the middle of each step; a band-limited step crosses there at
// the step's own time. Within a stretch of sound, a tone is a run of
// falling edges one period apart; the period comes from a straight-line
// fit over all of them, and the tone began one high phase before its
// first fall.
#include "analysis/sound_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>

#include "analysis/fft.h"
#include "platform/ports.h"

namespace tools {

namespace {

enum class Level { Rest, Out, In };

struct Edge {
    double time;  // in samples
    Level to;
};

constexpr double SilentSeconds = 0.001;    // a millisecond at rest ends a sound
// Falls of one tone are a period apart to within this many samples: wide
// enough for a wave switched at whole samples, narrow against the next tone.
constexpr double PeriodTolerance = 1.5;
constexpr int GuardBins = 6;               // about each harmonic, window main lobe and margin
constexpr std::size_t LargestWindow = 1 << 14;
constexpr std::size_t SmallestWindow = 1 << 10;

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The level the wave swings to: most samples of a sound sit there.
double SwingLevel(const std::vector<double>& samples) {
    double peak = 0.0;
    for (double sample : samples) peak = std::max(peak, std::abs(sample));
    std::vector<double> loud;
    for (double sample : samples) {
        if (std::abs(sample) > 0.1 * peak) loud.push_back(std::abs(sample));
    }
    return Median(std::move(loud));
}

// The wave between samples, rebuilt from its neighbours with a windowed
// sinc: the recording is band-limited, so this is far closer than a line.
double Between(const std::vector<double>& samples, double time) {
    constexpr int Reach = 16;
    const auto centre = static_cast<long>(std::floor(time));
    double value = 0.0;
    for (long n = centre - Reach + 1; n <= centre + Reach; ++n) {
        if (n < 0 || n >= static_cast<long>(samples.size())) continue;
        const double x = time - static_cast<double>(n);
        const double t = x / Reach;
        const double window = std::cos(std::numbers::pi / 2.0 * t);
        const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        value += samples[static_cast<std::size_t>(n)] * sinc * window * window;
    }
    return value;
}

// Where the wave crosses level between samples i - 1 and i.
double Crossing(const std::vector<double>& samples, std::size_t i, double level) {
    double low = static_cast<double>(i - 1);
    double high = static_cast<double>(i);
    const bool rising = samples[i] > samples[i - 1];
    for (int step = 0; step < 30; ++step) {
        const double middle = (low + high) / 2.0;
        if ((Between(samples, middle) < level) == rising) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return (low + high) / 2.0;
}

// The middle crossing of a swing that ended at sample i.
double SwingCrossing(const std::vector<double>& samples, std::size_t i) {
    std::size_t j = i;
    while (j > 1 && (samples[j - 1] > 0.0) == (samples[i] > 0.0)) --j;
    return Crossing(samples, j, 0.0);
}

std::vector<Edge> FindEdges(const std::vector<double>& samples, int sampleRate) {
    const double swing = SwingLevel(samples);
    const double half = swing / 2.0;
    const auto silentRun = static_cast<std::size_t>(SilentSeconds * sampleRate);
    std::vector<Edge> edges;
    Level level = Level::Rest;
    std::size_t quietSince = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double x = samples[i];
        const std::optional<Level> band = x > half ? std::optional(Level::Out)
                                          : x < -half ? std::optional(Level::In)
                                                      : std::nullopt;
        if (!band) {
            if (std::abs(samples[i - 1]) > half) quietSince = i;
            if (level != Level::Rest && i + 1 - quietSince >= silentRun) {
                const double from = samples[quietSince - 1] > 0.0 ? half : -half;
                edges.push_back({Crossing(samples, quietSince, from), Level::Rest});
                level = Level::Rest;
            }
            continue;
        }
        if (*band == level) continue;
        const double time = level == Level::Rest ? Crossing(samples, i, *band == Level::Out ? half : -half)
                                                 : SwingCrossing(samples, i);
        edges.push_back({time, *band});
        level = *band;
    }
    return edges;
}

struct ToneEdges {
    std::vector<double> falls;
    std::vector<double> rises;  // those after the first fall
};

// Falls one period apart belong to one tone, the period being the mean
// of the tone's intervals so far.
std::vector<ToneEdges> SplitTones(const std::vector<Edge>& sound) {
    std::vector<ToneEdges> tones;
    for (const Edge& edge : sound) {
        if (edge.to == Level::Out) {
            if (!tones.empty()) tones.back().rises.push_back(edge.time);
            continue;
        }
        if (edge.to != Level::In) continue;
        bool continues = !tones.empty();
        if (continues && tones.back().falls.size() >= 2) {
            const std::vector<double>& falls = tones.back().falls;
            const double period = (falls.back() - falls.front()) / static_cast<double>(falls.size() - 1);
            continues = std::abs(edge.time - falls.back() - period) < PeriodTolerance;
        }
        if (continues) {
            tones.back().falls.push_back(edge.time);
        } else {
            tones.push_back(ToneEdges{{edge.time}, {}});
        }
    }
    // A fragment too short to measure (a fall or two) belongs to no tone.
    std::erase_if(tones, [](const ToneEdges& tone) { return tone.falls.size() < 3; });
    return tones;
}

double FittedPeriod(const std::vector<double>& falls) {
    const double n = static_cast<double>(falls.size());
    double meanIndex = (n - 1.0) / 2.0;
    double meanTime = 0.0;
    for (double time : falls) meanTime += time / n;
    double covariance = 0.0;
    double variance = 0.0;
    for (std::size_t i = 0; i < falls.size(); ++i) {
        const double di = static_cast<double>(i) - meanIndex;
        covariance += di * (falls[i] - meanTime);
        variance += di * di;
    }
    return covariance / variance;
}

// The mean time from a rise to the fall after it.
double HighTime(const ToneEdges& tone) {
    double sum = 0.0;
    int count = 0;
    std::size_t rise = 0;
    for (std::size_t i = 1; i < tone.falls.size(); ++i) {
        while (rise + 1 < tone.rises.size() && tone.rises[rise + 1] < tone.falls[i]) ++rise;
        if (rise < tone.rises.size() && tone.rises[rise] < tone.falls[i] && tone.rises[rise] > tone.falls[i - 1]) {
            sum += tone.falls[i] - tone.rises[rise];
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

// Four-term Blackman-Harris: side lobes 92 dB down.
double BlackmanHarris(std::size_t i, std::size_t size) {
    const double phase = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size - 1);
    return 0.35875 - 0.48829 * std::cos(phase) + 0.14128 * std::cos(2 * phase) - 0.01168 * std::cos(3 * phase);
}

// Energy between the harmonics (DC included) over the fundamental's, in dB,
// from the middle of the tone, away from its start and end.
std::optional<double> AliasFloor(const std::vector<double>& samples, double start, double end, double hertz,
                                 int sampleRate) {
    std::size_t size = LargestWindow;
    const double margin = 0.02 * sampleRate;
    while (size >= SmallestWindow && static_cast<double>(size) > end - start - 2 * margin) size /= 2;
    if (size < SmallestWindow) return std::nullopt;
    const auto first = static_cast<std::size_t>((start + end - static_cast<double>(size)) / 2.0);
    std::vector<std::complex<double>> spectrum(size);
    for (std::size_t i = 0; i < size; ++i) spectrum[i] = samples[first + i] * BlackmanHarris(i, size);
    Fft(spectrum);

    const double binHertz = static_cast<double>(sampleRate) / static_cast<double>(size);
    double fundamental = 0.0;
    double between = 0.0;
    for (std::size_t bin = 0; bin <= size / 2; ++bin) {
        const double frequency = static_cast<double>(bin) * binHertz;
        const double harmonic = std::round(frequency / hertz);
        const bool nearHarmonic = std::abs(frequency - harmonic * hertz) <= GuardBins * binHertz;
        const double power = std::norm(spectrum[bin]);
        if (nearHarmonic && harmonic == 1.0) fundamental += power;
        if (!nearHarmonic) between += power;
    }
    if (fundamental <= 0.0) return std::nullopt;
    return 10.0 * std::log10(std::max(between, 1e-300) / fundamental);
}

}  // namespace

namespace {

struct Sound {
    double start = 0.0;
    double end = 0.0;
    std::vector<Edge> edges;
};

std::vector<Sound> SplitSounds(const std::vector<Edge>& edges, double recordingEnd) {
    std::vector<Sound> sounds;
    for (const Edge& edge : edges) {
        if (edge.to == Level::Rest) {
            if (!sounds.empty()) sounds.back().end = edge.time;
            continue;
        }
        if (sounds.empty() || sounds.back().end > 0.0) sounds.push_back(Sound{edge.time, 0.0, {}});
        sounds.back().edges.push_back(edge);
    }
    if (!sounds.empty() && sounds.back().end == 0.0) sounds.back().end = recordingEnd;
    return sounds;
}

Stretch MeasureTone(const std::vector<double>& samples, int sampleRate, const ToneEdges& tone, double start,
                    double end) {
    const double rate = sampleRate;
    Stretch stretch;
    stretch.startSeconds = start / rate;
    stretch.lengthSeconds = (end - start) / rate;
    const double period = FittedPeriod(tone.falls);
    stretch.hertz = rate / period;
    stretch.dutyCycle = HighTime(tone) / period;
    const double clock = pc::TimerInputClockHz;
    stretch.divisor = static_cast<uint32_t>(std::lround(clock / stretch.hertz));
    stretch.pitchErrorHz = std::abs(stretch.hertz - clock / stretch.divisor);
    stretch.aliasFloorDb = AliasFloor(samples, start, end, stretch.hertz, sampleRate).value_or(0.0);
    return stretch;
}

Stretch Rest(double start, double end, int sampleRate) {
    return Stretch{true, start / sampleRate, (end - start) / sampleRate};
}

}  // namespace

SoundAnalysis AnalyseSpeaker(const Recording& recording) {
    SoundAnalysis analysis;
    const std::vector<double>& samples = recording.samples;
    const int rate = recording.sampleRate;
    const double recordingEnd = static_cast<double>(samples.size());
    const double shortestRest = SilentSeconds * rate;
    double previousEnd = 0.0;
    for (const Sound& sound : SplitSounds(FindEdges(samples, rate), recordingEnd)) {
        if (sound.start - previousEnd >= shortestRest) analysis.stretches.push_back(Rest(previousEnd, sound.start, rate));
        const std::vector<ToneEdges> tones = SplitTones(sound.edges);
        for (std::size_t i = 0; i < tones.size(); ++i) {
            const auto startOf = [&](std::size_t t) {
                return t == 0 ? sound.start : tones[t].falls.front() - HighTime(tones[t]);
            };
            const double end = i + 1 < tones.size() ? startOf(i + 1) : sound.end;
            analysis.stretches.push_back(MeasureTone(samples, rate, tones[i], startOf(i), end));
        }
        previousEnd = sound.end;
    }
    if (recordingEnd - previousEnd >= shortestRest) analysis.stretches.push_back(Rest(previousEnd, recordingEnd, rate));

    for (const Stretch& stretch : analysis.stretches) {
        if (stretch.rest) {
            ++analysis.rests;
            continue;
        }
        ++analysis.tones;
        analysis.worstPitchErrorHz = std::max(analysis.worstPitchErrorHz, stretch.pitchErrorHz);
        analysis.aliasFloorDb = std::max(analysis.aliasFloorDb, stretch.aliasFloorDb);
    }
    return analysis;
}

}  // namespace tools
