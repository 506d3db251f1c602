// The speaker timeline of a run as 16-bit PCM samples at 48 kHz.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "outputs/sound/band_limited_speaker.h"
#include "platform/pc.h"
#include "platform/sim/speaker.h"

namespace tools {

// The sample at which a moment of the virtual clock (in microseconds) sounds,
// counted from the start of the run. Recording and live playing both place
// the speaker's changes with it.
constexpr int64_t SampleOf(uint64_t microseconds) {
    return static_cast<int64_t>(microseconds * SampleRate / 1000000);
}
constexpr int64_t SamplesPerUnit = SampleOf(pc::MicrosecondsPerDelayUnit);

// Hands the timeline's stretches of sound to a speaker, time t at sample
// SampleOf(t) + offset.
void Schedule(const std::vector<sim::ToneSegment>& timeline, int64_t offset, BandLimitedSpeaker& speaker);

// The whole run from its start to end (in microseconds), with the synthesis
// lag taken out.
std::vector<int16_t> RecordSpeaker(const std::vector<sim::ToneSegment>& timeline, uint64_t end);

int16_t ToPcm16(double sample);
void ToPcm16(std::span<const double> samples, std::span<int16_t> out);

}  // namespace tools
