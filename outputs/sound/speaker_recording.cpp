// One synthesis runs over the whole run, a block at a time, so samples are
// exactly those of a live playback with the same speaker, and of one render
// of the whole timeline.
#include "outputs/sound/speaker_recording.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tools {

namespace {

constexpr std::size_t BlockSamples = 8192;

class SampleVector final : public SampleSink {
public:
    int64_t capacity() const override { return std::numeric_limits<int64_t>::max(); }
    bool write(std::span<const int16_t> samples) override {
        samples_.insert(samples_.end(), samples.begin(), samples.end());
        return true;
    }
    std::vector<int16_t> samples_;
};

}  // namespace

SpeakerRecording::SpeakerRecording(SampleSink& sink) : sink_(sink), block_(BlockSamples), pcm_(BlockSamples) {}

void SpeakerRecording::listenTo(sim::Speaker& speaker) {
    speaker_ = &speaker;
    speaker.addSegmentConsumer([this](const sim::ToneSegment& segment) { add(segment); });
}

void SpeakerRecording::add(const sim::ToneSegment& segment) {
    if (!fits(segment.end)) return;
    synthesis_.sound(SampleOf(segment.start), segment);
    synthesis_.silence(SampleOf(segment.end));
    // Later stretches start at this one's end or after it.
    renderTo(SampleOf(segment.end));
}

bool SpeakerRecording::finish(uint64_t end) {
    if (speaker_) {
        if (const auto open = speaker_->openSegment(end)) add(*open);
    }
    if (fits(end)) renderTo(SampleOf(end) + BandLimitedSpeaker::Latency);
    return !tooLong_;
}

// Whether the recording up to time stays within the sink; once it does
// not, nothing more is rendered.
bool SpeakerRecording::fits(uint64_t time) {
    if (SampleOf(time) > sink_.capacity()) tooLong_ = true;
    return !tooLong_ && !sinkFailed_;
}

// Renders the synthesis up to position (not included); the first Latency
// samples are the lag, not the run.
void SpeakerRecording::renderTo(int64_t position) {
    while (!sinkFailed_ && synthesis_.position() < position) {
        const int64_t first = synthesis_.position();
        const auto count = static_cast<std::size_t>(std::min<int64_t>(BlockSamples, position - first));
        const std::span<double> block(block_.data(), count);
        synthesis_.render(block);
        const int64_t lagLeft = std::max<int64_t>(BandLimitedSpeaker::Latency - first, 0);
        const std::size_t lag = std::min(count, static_cast<std::size_t>(lagLeft));
        const std::span<int16_t> pcm(pcm_.data(), count - lag);
        ToPcm16(block.subspan(lag), pcm);
        if (!pcm.empty() && !sink_.write(pcm)) sinkFailed_ = true;
    }
}

std::vector<int16_t> RecordSpeaker(const std::vector<sim::ToneSegment>& timeline, uint64_t end) {
    SampleVector samples;
    SpeakerRecording recording(samples);
    for (const sim::ToneSegment& segment : timeline) recording.add(segment);
    recording.finish(end);
    return std::move(samples.samples_);
}

int16_t ToPcm16(double sample) {
    const double scaled = std::round(sample * 32767.0);
    if (scaled > 32767.0) return 32767;
    if (scaled < -32768.0) return -32768;
    return static_cast<int16_t>(scaled);
}

void ToPcm16(std::span<const double> samples, std::span<int16_t> out) {
    for (std::size_t i = 0; i < samples.size() && i < out.size(); ++i) out[i] = ToPcm16(samples[i]);
}

}  // namespace tools
