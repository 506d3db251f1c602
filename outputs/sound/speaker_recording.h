// The speaker's sound of a run as 16-bit PCM samples at 48 kHz, rendered as
// the speaker's stretches close, so a run of any length needs the same
// memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "outputs/sound/band_limited_speaker.h"
#include "platform/pc.h"
#include "platform/sim/devices/speaker.h"

namespace tools {

// The sample at which a moment of the virtual clock (in microseconds) sounds,
// counted from the start of the run. Recording and live playing both place
// the speaker's changes with it. Whole seconds and the rest apart, so that
// no time overflows.
constexpr int64_t SampleOf(uint64_t microseconds) {
    constexpr uint64_t PerSecond = 1000000;
    return static_cast<int64_t>(microseconds / PerSecond * SampleRate +
                                microseconds % PerSecond * SampleRate / PerSecond);
}
constexpr int64_t SamplesPerUnit = SampleOf(pc::MicrosecondsPerDelayUnit);

// Where a recording's samples go, in order, a block at a time.
class SampleSink {
public:
    virtual ~SampleSink() = default;
    // The most samples it takes.
    virtual int64_t capacity() const = 0;
    // False once it has failed: nothing more need come.
    virtual bool write(std::span<const int16_t> samples) = 0;
};

// Time t of the run sounds at sample SampleOf(t), with the synthesis lag
// taken out. The samples up to a stretch's end go to the sink as soon as
// it closes (no later change can reach back before it); the rest at the end.
class SpeakerRecording {
public:
    explicit SpeakerRecording(SampleSink& sink);
    SpeakerRecording(const SpeakerRecording&) = delete;
    SpeakerRecording& operator=(const SpeakerRecording&) = delete;

    // Takes the speaker's stretches as it closes them (this must outlive
    // the speaker's use), and its open one at finish().
    void listenTo(sim::Speaker& speaker);
    // A stretch of sound that has closed; they come in time order.
    void add(const sim::ToneSegment& segment);
    // Renders the rest of the run, up to end (microseconds). False when
    // the run is longer than the sink takes: nothing past that was
    // rendered.
    bool finish(uint64_t end);

private:
    bool fits(uint64_t time);
    void renderTo(int64_t position);

    SampleSink& sink_;
    const sim::Speaker* speaker_ = nullptr;
    BandLimitedSpeaker synthesis_;
    std::vector<double> block_;
    std::vector<int16_t> pcm_;
    bool tooLong_ = false;
    bool sinkFailed_ = false;
};

// The whole run from its start to end (in microseconds), in memory.
std::vector<int16_t> RecordSpeaker(const std::vector<sim::ToneSegment>& timeline, uint64_t end);

int16_t ToPcm16(double sample);
void ToPcm16(std::span<const double> samples, std::span<int16_t> out);

}  // namespace tools
