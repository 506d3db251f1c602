// Measures a recording of the PC speaker: where each tone and rest lies,
// each tone's pitch against the nearest pitch the timer can make, and how
// far below the fundamental the energy between its harmonics stays. The
// samples come a block at a time and each stretch is handed on as soon as
// it is measured, so memory stays the same and time grows linearly
// whatever the recording's length.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "analysis/sound_input.h"

namespace tools {

struct Stretch {
    bool rest = false;
    double startSeconds = 0.0;
    double lengthSeconds = 0.0;
    // Tones only:
    double hertz = 0.0;
    uint32_t divisor = 0;        // the timer count whose pitch is nearest
    double pitchErrorHz = 0.0;   // against 1,193,182 / divisor
    double dutyCycle = 0.0;      // the part of each period spent pushed out
    double aliasFloorDb = 0.0;   // energy between harmonics over the fundamental's
};

struct SoundAnalysis {
    std::vector<Stretch> stretches;  // in order of time (empty when handed on instead)
    int tones = 0;
    int rests = 0;
    double worstPitchErrorHz = 0.0;
    double aliasFloorDb = -300.0;    // the worst tone's
};

class SpeakerAnalyser {
public:
    using StretchFound = std::function<void(const Stretch&)>;

    SpeakerAnalyser(int sampleRate, StretchFound found);
    ~SpeakerAnalyser();
    SpeakerAnalyser(const SpeakerAnalyser&) = delete;
    SpeakerAnalyser& operator=(const SpeakerAnalyser&) = delete;

    void add(std::span<const double> samples);
    // Ends the recording; the summary (without the stretches).
    SoundAnalysis finish();

private:
    class State;
    std::unique_ptr<State> state_;
};

// The whole recording at once, stretches kept.
SoundAnalysis AnalyseSpeaker(const Recording& recording);

}  // namespace tools
