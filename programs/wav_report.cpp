// build/wav_report FILE.wav: measures a recording of the PC speaker and
// prints one line per tone and rest, then the summary, as "key value"
// pairs for scripts. Exit status 1 when the file cannot be read.
#include <cstdio>
#include <iostream>

#include "analysis/sound_analysis.h"

namespace {

void PrintStretch(const tools::Stretch& stretch, int number) {
    std::printf("%s %d start_ms %.3f length_ms %.3f", stretch.rest ? "rest" : "tone", number,
                stretch.startSeconds * 1000.0, stretch.lengthSeconds * 1000.0);
    if (!stretch.rest) {
        std::printf(" hz %.4f divisor %u pitch_error_hz %.5f duty %.5f alias_floor_db %.1f", stretch.hertz,
                    stretch.divisor, stretch.pitchErrorHz, stretch.dutyCycle, stretch.aliasFloorDb);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: wav_report FILE.wav\n";
        return 2;
    }
    const auto read = tools::ReadWav(argv[1]);
    if (const auto* reason = std::get_if<std::string>(&read)) {
        std::cerr << "wav_report: cannot read '" << argv[1] << "': " << *reason << '\n';
        return 1;
    }
    const tools::SoundAnalysis analysis = tools::AnalyseSpeaker(std::get<tools::Recording>(read));
    int tones = 0;
    int rests = 0;
    for (const tools::Stretch& stretch : analysis.stretches) PrintStretch(stretch, stretch.rest ? ++rests : ++tones);
    std::printf("tones %d\nrests %d\nworst_pitch_error_hz %.5f\nalias_floor_db %.1f\n", analysis.tones,
                analysis.rests, analysis.worstPitchErrorHz, analysis.aliasFloorDb);
    return 0;
}
