// Rendering runs once over the whole run, so samples are exactly those of
// a live playback with the same speaker.
#include "outputs/sound/speaker_recording.h"

#include <cmath>

namespace tools {

void Schedule(const std::vector<sim::ToneSegment>& timeline, int64_t offset, BandLimitedSpeaker& speaker) {
    for (const sim::ToneSegment& segment : timeline) {
        speaker.sound(SampleOf(segment.start) + offset, segment);
        speaker.silence(SampleOf(segment.end) + offset);
    }
}

std::vector<int16_t> RecordSpeaker(const std::vector<sim::ToneSegment>& timeline, uint64_t end) {
    BandLimitedSpeaker speaker;
    Schedule(timeline, 0, speaker);
    const auto length = static_cast<std::size_t>(SampleOf(end));
    std::vector<double> samples(length + BandLimitedSpeaker::Latency);
    speaker.render(samples);
    std::vector<int16_t> pcm(length);
    ToPcm16(std::span<const double>(samples).subspan(BandLimitedSpeaker::Latency), pcm);
    return pcm;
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
