// The speaker's wave sits at three levels (out, in, rest), so its edges
// are found with thresholds at half the level and timed where the wave
// crosses the middle of each step; a band-limited step crosses there at
// the step's own time. Within a stretch of sound, a tone is a run of
// falling edges one period apart; the period comes from a straight-line
// fit over all of them, and the tone began one high phase before its
// first fall. Each sample is looked at once, a fixed distance behind the
// newest, so the swing level is known before the first edge is timed.
#include "analysis/sound_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>

#include "analysis/alias_floor.h"
#include "analysis/sample_window.h"
#include "analysis/swing_level.h"
#include "platform/ports.h"

namespace tools {

namespace {

enum class Level { Rest, Out, In };

constexpr double SilentSeconds = 0.001;    // a millisecond at rest ends a sound
// Falls of one tone are a period apart to within this many samples: wide
// enough for a wave switched at whole samples, narrow against the next tone.
constexpr double PeriodTolerance = 1.5;
constexpr int SincReach = 16;              // samples each side of a time rebuilt between samples
constexpr int64_t LookAhead = 8192;        // samples read before one is looked at
constexpr int64_t LookBehind = 4096;       // samples kept after it
constexpr std::size_t Chunk = 2048;          // samples taken in before looking again
constexpr std::size_t WindowCapacity = 1 << 14;
static_assert(LookAhead + LookBehind + static_cast<int64_t>(Chunk) <= static_cast<int64_t>(WindowCapacity));

// What is known of a run of falls one period apart, without keeping them.
struct ToneEdges {
    double firstFall = 0.0;
    double lastFall = 0.0;
    int64_t falls = 0;
    // Running straight-line fit of fall time (from the first) on fall number.
    double meanIndex = 0.0;
    double meanTime = 0.0;
    double covariance = 0.0;
    double variance = 0.0;
    // Rise-to-fall times, for the high phase.
    double highSum = 0.0;
    int64_t highCount = 0;
    // The tone's middle, for its alias floor.
    AliasWindow window;

    void addFall(double time, std::optional<double> lastRise) {
        if (falls == 0) firstFall = time;
        if (falls > 0 && lastRise && *lastRise > lastFall && *lastRise < time) {
            highSum += time - *lastRise;
            ++highCount;
        }
        ++falls;
        const double index = static_cast<double>(falls - 1);
        const double relative = time - firstFall;
        const double indexStep = index - meanIndex;
        meanIndex += indexStep / static_cast<double>(falls);
        meanTime += (relative - meanTime) / static_cast<double>(falls);
        covariance += indexStep * (relative - meanTime);
        variance += indexStep * (index - meanIndex);
        lastFall = time;
    }
    double period() const { return covariance / variance; }
    double highTime() const { return highCount > 0 ? highSum / static_cast<double>(highCount) : 0.0; }
    // The mean period so far, for telling whether a fall continues the tone.
    double meanPeriod() const { return (lastFall - firstFall) / static_cast<double>(falls - 1); }
};

// A measured tone waiting for where the next one starts, which ends it.
struct PendingTone {
    double start;
    ToneEdges edges;
    double aliasFloorDb;
};

}  // namespace

class SpeakerAnalyser::State {
public:
    State(int sampleRate, StretchFound found)
        : rate_(sampleRate),
          found_(std::move(found)),
          silentRun_(static_cast<int64_t>(SilentSeconds * sampleRate)),
          margin_(AliasWindow::MarginSeconds * sampleRate) {}

    void add(std::span<const double> samples) {
        while (!samples.empty()) {
            const auto chunk = samples.first(std::min<std::size_t>(samples.size(), Chunk));
            for (double sample : chunk) {
                window_.push(sample);
                swing_.add(sample);
            }
            samples = samples.subspan(chunk.size());
            half_ = std::max(swing_.estimate(), SwingLevel::silenceThreshold() * 2.0) / 2.0;
            while (next_ + LookAhead < window_.received()) look(next_++);
        }
    }

    SoundAnalysis finish() {
        half_ = std::max(swing_.estimate(), SwingLevel::silenceThreshold() * 2.0) / 2.0;
        while (next_ < window_.received()) look(next_++);
        const double end = static_cast<double>(window_.received());
        if (inSound_) endSound(end);
        if (end - previousEnd_ >= SilentSeconds * rate_) rest(previousEnd_, end);
        return summary_;
    }

private:
    double sample(int64_t n) const { return window_[n]; }

    // The wave between samples, rebuilt from its neighbours with a windowed
    // sinc: the recording is band-limited, so this is far closer than a line.
    // sin(pi x) only changes sign from one neighbour to the next, and the
    // window's cosine turns by a fixed angle, so one sine and one cosine
    // serve all of them.
    double between(double time) const {
        const auto centre = static_cast<int64_t>(std::floor(time));
        const int64_t firstNeighbour = centre - SincReach + 1;
        const double firstX = time - static_cast<double>(firstNeighbour);
        const double sinePiX = std::sin(std::numbers::pi * firstX);
        const double turn = -std::numbers::pi / SincReach;  // x falls by one each neighbour
        const std::complex<double> step = std::polar(1.0, turn);
        std::complex<double> angle = std::polar(1.0, std::numbers::pi * firstX / SincReach);
        double sign = 1.0;
        double value = 0.0;
        for (int64_t n = firstNeighbour; n <= centre + SincReach; ++n) {
            const double x = time - static_cast<double>(n);
            const double window = (1.0 + angle.real()) / 2.0;  // cos^2 of half the angle
            const double sinc = x == 0.0 ? 1.0 : sign * sinePiX / (std::numbers::pi * x);
            value += sample(n) * sinc * window;
            angle *= step;
            sign = -sign;
        }
        return value;
    }

    // Where the wave crosses level between samples i - 1 and i.
    double crossing(int64_t i, double level) const {
        double low = static_cast<double>(i - 1);
        double high = static_cast<double>(i);
        const bool rising = sample(i) > sample(i - 1);
        for (int step = 0; step < 30; ++step) {
            const double middle = (low + high) / 2.0;
            if ((between(middle) < level) == rising) {
                low = middle;
            } else {
                high = middle;
            }
        }
        return (low + high) / 2.0;
    }

    // The middle crossing of a swing that ended at sample i.
    double swingCrossing(int64_t i) const {
        int64_t j = i;
        const int64_t oldest = std::max<int64_t>(1, i - LookBehind + SincReach);
        while (j > oldest && (sample(j - 1) > 0.0) == (sample(i) > 0.0)) --j;
        return crossing(j, 0.0);
    }

    void look(int64_t i) {
        if (i == 0) return;
        captureForTone(i);
        const double x = sample(i);
        const std::optional<Level> band = x > half_ ? std::optional(Level::Out)
                                          : x < -half_ ? std::optional(Level::In)
                                                       : std::nullopt;
        if (!band) {
            if (std::abs(sample(i - 1)) > half_) quietSince_ = i;
            if (level_ != Level::Rest && i + 1 - quietSince_ >= silentRun_) {
                const double from = sample(quietSince_ - 1) > 0.0 ? half_ : -half_;
                edge(crossing(quietSince_, from), Level::Rest);
                level_ = Level::Rest;
            }
            return;
        }
        if (*band == level_) return;
        const double time = level_ == Level::Rest ? crossing(i, *band == Level::Out ? half_ : -half_)
                                                  : swingCrossing(i);
        level_ = *band;
        edge(time, *band);
    }

    void edge(double time, Level to) {
        if (to == Level::Rest) {
            endSound(time);
            return;
        }
        if (!inSound_) startSound(time);
        if (to == Level::Out) {
            lastRise_ = time;
            return;
        }
        fall(time);
    }

    void startSound(double time) {
        if (time - previousEnd_ >= SilentSeconds * rate_) rest(previousEnd_, time);
        inSound_ = true;
        soundStart_ = time;
        lastRise_.reset();
        candidate_.reset();
        pending_.reset();
    }

    // Falls one period apart belong to one tone, the period being the mean
    // of the tone's intervals so far.
    void fall(double time) {
        bool continues = candidate_.has_value();
        if (continues && candidate_->falls >= 2) {
            continues = std::abs(time - candidate_->lastFall - candidate_->meanPeriod()) < PeriodTolerance;
        }
        if (!continues) {
            closeCandidate(time);
            candidate_.emplace();
            candidate_->window.startAt(time + margin_);
        }
        candidate_->addFall(time, lastRise_);
    }

    void captureForTone(int64_t i) {
        if (candidate_) candidate_->window.offer(i, sample(i));
    }

    // A fragment too short to measure (a fall or two) belongs to no tone.
    void closeCandidate(double end) {
        if (!candidate_ || candidate_->falls < 3) return;
        ToneEdges& tone = *candidate_;
        const double hertz = rate_ / tone.period();
        const double floor = tone.window.floorDb(tone.firstFall, end, hertz, rate_).value_or(0.0);
        const double start = pending_ ? tone.firstFall - tone.highTime() : soundStart_;
        if (pending_) emitTone(*pending_, start);
        pending_ = PendingTone{start, std::move(tone), floor};
    }

    void endSound(double time) {
        closeCandidate(time);
        if (pending_) emitTone(*pending_, time);
        candidate_.reset();
        pending_.reset();
        inSound_ = false;
        previousEnd_ = time;
    }

    void emitTone(const PendingTone& tone, double end) {
        Stretch stretch;
        stretch.startSeconds = tone.start / rate_;
        stretch.lengthSeconds = (end - tone.start) / rate_;
        const double period = tone.edges.period();
        stretch.hertz = rate_ / period;
        stretch.dutyCycle = tone.edges.highTime() / period;
        const double clock = pc::TimerInputClockHz;
        stretch.divisor = static_cast<uint32_t>(std::lround(clock / stretch.hertz));
        stretch.pitchErrorHz = std::abs(stretch.hertz - clock / stretch.divisor);
        stretch.aliasFloorDb = tone.aliasFloorDb;
        ++summary_.tones;
        summary_.worstPitchErrorHz = std::max(summary_.worstPitchErrorHz, stretch.pitchErrorHz);
        summary_.aliasFloorDb = std::max(summary_.aliasFloorDb, stretch.aliasFloorDb);
        found_(stretch);
    }

    void rest(double start, double end) {
        ++summary_.rests;
        found_(Stretch{true, start / rate_, (end - start) / rate_});
    }

    const double rate_;
    const StretchFound found_;
    const int64_t silentRun_;
    const double margin_;
    SampleWindow window_{WindowCapacity};
    SwingLevel swing_;
    double half_ = 0.0;
    int64_t next_ = 0;  // the next sample to look at

    Level level_ = Level::Rest;
    int64_t quietSince_ = 0;
    bool inSound_ = false;
    double soundStart_ = 0.0;
    double previousEnd_ = 0.0;
    std::optional<double> lastRise_;
    std::optional<ToneEdges> candidate_;
    std::optional<PendingTone> pending_;
    SoundAnalysis summary_;
};

SpeakerAnalyser::SpeakerAnalyser(int sampleRate, StretchFound found)
    : state_(std::make_unique<State>(sampleRate, std::move(found))) {}

SpeakerAnalyser::~SpeakerAnalyser() = default;

void SpeakerAnalyser::add(std::span<const double> samples) { state_->add(samples); }

SoundAnalysis SpeakerAnalyser::finish() { return state_->finish(); }

SoundAnalysis AnalyseSpeaker(const Recording& recording) {
    std::vector<Stretch> stretches;
    SpeakerAnalyser analyser(recording.sampleRate, [&](const Stretch& stretch) { stretches.push_back(stretch); });
    constexpr std::size_t Block = 4096;
    const std::span<const double> samples(recording.samples);
    for (std::size_t at = 0; at < samples.size(); at += Block) {
        analyser.add(samples.subspan(at, std::min(Block, samples.size() - at)));
    }
    SoundAnalysis analysis = analyser.finish();
    analysis.stretches = std::move(stretches);
    return analysis;
}

}  // namespace tools
