// build/wav_report [--raw RATE] [--high-pass HZ] FILE: measures a recording
// of the PC speaker and prints one line per tone and rest, then the summary,
// as "key value" pairs for scripts. FILE may be "-" for standard input; --raw
// reads headerless 16-bit signed little-endian stereo at RATE Hz; --high-pass
// first takes away a steady level (a first-order filter with its corner at
// HZ), for recordings that hold a silent speaker off zero. The input is
// read a block at a time, in fixed memory. Exit status 1 when the input
// cannot be read or measured (one message on standard error), 2 for a bad
// command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "analysis/high_pass.h"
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
    std::optional<double> highPassHz;
    std::string path;
};

// A whole number, or with decimals, from 1 to highest; nothing if not.
std::optional<double> Number(const char* text, double highest, bool whole) {
    char* end = nullptr;
    errno = 0;
    const double value = whole ? static_cast<double>(std::strtol(text, &end, 10)) : std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(value >= 1.0 && value <= highest)) return std::nullopt;
    return value;
}

std::optional<CommandLine> Parse(int argc, char** argv) {
    CommandLine line;
    int at = 1;
    for (; at < argc; at += 2) {
        const std::string option = argv[at];
        const bool takesValue = option == "--raw" || option == "--high-pass";
        if (takesValue && at + 1 >= argc) return std::nullopt;
        if (option == "--raw") {
            const auto rate = Number(argv[at + 1], 10'000'000, true);
            if (!rate) return std::nullopt;
            line.rawRate = static_cast<int>(*rate);
        } else if (option == "--high-pass") {
            line.highPassHz = Number(argv[at + 1], 1000, false);
            if (!line.highPassHz) return std::nullopt;
        } else {
            break;
        }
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
        std::cerr << "usage: wav_report [--raw RATE] [--high-pass HZ] FILE.wav|-\n";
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
    std::optional<tools::HighPass> highPass;
    if (line->highPassHz) highPass.emplace(*line->highPassHz, input.sampleRate());
    std::vector<double> block(1 << 14);
    for (;;) {
        const auto read = input.read(block);
        if (const auto* reason = std::get_if<std::string>(&read)) return refuse(*reason);
        const std::size_t count = std::get<std::size_t>(read);
        if (count == 0) break;
        const std::span<double> samples = std::span<double>(block).first(count);
        if (highPass) highPass->apply(samples);
        analyser.add(samples);
    }
    const tools::SoundAnalysis analysis = analyser.finish();
    std::printf("tones %d\nrests %d\nworst_pitch_error_hz %.5f\nalias_floor_db %.1f\n", analysis.tones,
                analysis.rests, analysis.worstPitchErrorHz, analysis.aliasFloorDb);
    return host::CloseStandardOutput("wav_report") ? 0 : Unreadable;
}
