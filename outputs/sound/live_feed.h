// Feeds the speaker's changes, as the simulation makes them, to an audio
// device's callback. A change at time t sounds SampleOf(t) samples after
// the start of the run, plus an offset fixed at the first change with a lead that covers the device's
// buffering; so tones keep their exact lengths however the callback is
// scheduled, as long as the simulation keeps up with real time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "outputs/sound/band_limited_speaker.h"
#include "outputs/sound/speaker_recording.h"
#include "platform/sim/devices/speaker.h"

namespace tools {

class LiveFeed {
public:
    static constexpr int64_t DefaultLead = 5 * SamplesPerUnit;  // 50 ms

    explicit LiveFeed(int64_t lead = DefaultLead) : lead_(lead) {}

    // From the simulation: what the speaker does from time on.
    void change(uint64_t time, bool sounding, const sim::ToneSegment& segment);
    // From the audio device: the next samples.
    void render(std::span<int16_t> out);
    // Waits until the samples up to end, and margin more, have been
    // rendered, or for at most the time they take to play and a second more.
    void waitUntilRendered(uint64_t end, int64_t margin);

    // The sample at which time sounds, once the first change has set it.
    std::optional<int64_t> sampleOf(uint64_t time) const;

private:
    std::optional<int64_t> sampleOfLocked(uint64_t time) const;

    const int64_t lead_;
    mutable std::mutex mutex_;
    std::condition_variable rendered_;
    BandLimitedSpeaker speaker_;
    std::optional<int64_t> offset_;  // sample of time 0
    std::vector<double> block_;
};

}  // namespace tools
