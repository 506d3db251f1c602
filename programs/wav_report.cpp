// build/wav_report [--raw RATE] FILE: measures a recording of the PC
// speaker and prints one line per tone and rest, then the summary, as "key
// value" pairs for scripts. FILE may be "-" for standard input; --raw reads
// headerless 16-bit signed little-endian stereo at RATE Hz. The input is
// read a block at a time, in fixed memory. Exit status 1 when the input
// cannot be read or measured (one message on standard error), 2 for a bad
// command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "analysis/sound_analysis.h"
#include "programs/standard_streams.h"

namespace {

constexpr int Unreadable = 1;
constexpr int BadUsage = 2;

void PrintStretch(const tools::Stretch& stretch, int number) {
    std::printf("%s %d start_ms %.3f length_ms %.3f", stretch.rest ? "rest" : "tone", number,
                stretch.startSeconds * 1000.0, stretch.lengthSeconds * 1000.0);
    if (!stretch.rest) {
        std::printf(" hz %.4f divisor %u pitch_error_hz %.5f duty %.5f alias_floor_db %.1f", stretch.hertz,
                    stretch.divisor, stretch.pitchErrorHz, stretch.dutyCycle, stretch.aliasFloorDb);
    }
    std::printf("\n");
}

struct CommandLine {
    std::optional<int> rawRate;
    std::string path;
};

std::optional<CommandLine> Parse(int argc, char** argv) {
    CommandLine line;
    int at = 1;
    if (at < argc && std::string(argv[at]) == "--raw") {
        if (at + 1 >= argc) return std::nullopt;
        char* end = nullptr;
        errno = 0;
        const long rate = std::strtol(argv[at + 1], &end, 10);
        if (errno != 0 || end == argv[at + 1] || *end != '\0' || rate < 1 || rate > 10'000'000) return std::nullopt;
        line.rawRate = static_cast<int>(rate);
        at += 2;
    }
    if (at + 1 != argc) return std::nullopt;
    line.path = argv[at];
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    host::KeepStandardStreamsOpen();
    const auto line = Parse(argc, argv);
    if (!line) {
        std::cerr << "usage: wav_report [--raw RATE] FILE.wav|-\n";
        return BadUsage;
    }
    const auto refuse = [&](const std::string& reason) {
        std::cerr << "wav_report: cannot read '" << line->path << "': " << reason << '\n';
        return Unreadable;
    };
    auto opened = tools::SoundInput::open(line->path, line->rawRate);
    if (const auto* reason = std::get_if<std::string>(&opened)) return refuse(*reason);
    tools::SoundInput& input = *std::get<std::unique_ptr<tools::SoundInput>>(opened);

    int tones = 0;
    int rests = 0;
    tools::SpeakerAnalyser analyser(input.sampleRate(), [&](const tools::Stretch& stretch) {
        PrintStretch(stretch, stretch.rest ? ++rests : ++tones);
    });
    std::vector<double> block(1 << 14);
    for (;;) {
        const auto read = input.read(block);
        if (const auto* reason = std::get_if<std::string>(&read)) return refuse(*reason);
        const std::size_t count = std::get<std::size_t>(read);
        if (count == 0) break;
        analyser.add(std::span<const double>(block).first(count));
    }
    const tools::SoundAnalysis analysis = analyser.finish();
    std::printf("tones %d\nrests %d\nworst_pitch_error_hz %.5f\nalias_floor_db %.1f\n", analysis.tones,
                analysis.rests, analysis.worstPitchErrorHz, analysis.aliasFloorDb);
    return host::CloseStandardOutput("wav_report") ? 0 : Unreadable;
}
