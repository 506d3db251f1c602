// Measures a recording of the PC speaker: where each tone and rest lies,
// each tone's pitch against the nearest pitch the timer can make, and how
// far below the fundamental the energy between its harmonics stays.
#pragma once

#include <cstdint>
#include <vector>

#include "outputs/sound/wav_file.h"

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
    std::vector<Stretch> stretches;  // in order of time
    int tones = 0;
    int rests = 0;
    double worstPitchErrorHz = 0.0;
    double aliasFloorDb = -300.0;    // the worst tone's
};

SoundAnalysis AnalyseSpeaker(const Recording& recording);

}  // namespace tools
