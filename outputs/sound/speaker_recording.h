// The speaker timeline of a run as 16-bit PCM samples at 48 kHz.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "outputs/sound/band_limited_speaker.h"
#include "platform/sim/speaker.h"

namespace tools {

// Hands the timeline's stretches of sound to a speaker, unit u at sample
// u * SamplesPerUnit + offset.
void Schedule(const std::vector<sim::ToneSegment>& timeline, int64_t offset, BandLimitedSpeaker& speaker);

// The whole run from unit 0 to endUnit, exactly SamplesPerUnit samples a
// unit, with the synthesis lag taken out.
std::vector<int16_t> RecordSpeaker(const std::vector<sim::ToneSegment>& timeline, uint64_t endUnit);

int16_t ToPcm16(double sample);
void ToPcm16(std::span<const double> samples, std::span<int16_t> out);

}  // namespace tools
