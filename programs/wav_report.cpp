// build/wav_report [--raw=RATE] [--high-pass=HZ] FILE: measures a recording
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
#include <variant>
#include <vector>

#include "analysis/high_pass.h"
#include "analysis/sound_analysis.h"
#include "programs/command_line.h"
#include "programs/standard_streams.h"

namespace {

constexpr int Unreadable = 1;
constexpr int BadUsage = 2;

// The number counts tones and rests separately, as the caller keeps two counters. Times arrive in
// seconds and are printed in milliseconds, so 0.25 becomes 250.000.
void PrintStretch(const tools::Stretch& stretch, int number) {
    std::printf("%s %d start_ms %.3f length_ms %.3f", stretch.rest ? "rest" : "tone", number,
                stretch.startSeconds * 1000.0, stretch.lengthSeconds * 1000.0);
    // A rest has no pitch, so its line ends after the length; scripts must look at the first word
    // before expecting the other keys.
    if (!stretch.rest) {
        std::printf(" hz %.4f divisor %u pitch_error_hz %.5f duty %.5f alias_floor_db %.1f", stretch.hertz,
                    stretch.divisor, stretch.pitchErrorHz, stretch.dutyCycle, stretch.aliasFloorDb);
    }
    std::printf("\n");
}

// An empty rawRate means the input describes its own format, and an empty highPassHz means no
// filter. The path may be empty only when help or version is set.
struct CommandLine {
    std::optional<int> rawRate;
    std::optional<double> highPassHz;
    std::string path;
    bool help = false;
    bool version = false;
};

constexpr host::OptionName OptionNames[] = {{"raw", true}, {"high-pass", true}, {"help", false, 'h'}, {"version"}};

const char* const Usage =
    "Usage: wav_report [OPTION]... FILE\n"
    "Measure a recording of the PC speaker: one line per tone and rest, then the\n"
    "summary (tones, rests, worst_pitch_error_hz, alias_floor_db), as \"key value\"\n"
    "pairs. FILE is any format libsndfile reads, or \"-\" for standard input; it is\n"
    "read a block at a time, up to 600 s at 8000 to 192000 Hz.\n"
    "\n"
    "Options:\n"
    "  --raw=RATE        read headerless 16-bit signed little-endian stereo at RATE\n"
    "                    Hz, as SDL's disk audio driver writes it, and measure the\n"
    "                    left channel\n"
    "  --high-pass=HZ    first take away a steady level with a first-order filter\n"
    "                    whose corner is at HZ, 1 to 1000 (for recordings that hold\n"
    "                    a silent speaker off zero)\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "A value may also follow its option as a word of its own (--raw 44100). \"--\"\n"
    "ends the options, so that a FILE after it may begin with \"-\".\n"
    "\n"
    "Exit status:\n"
    "  0  the recording was measured\n"
    "  1  it could not be read or measured (one message on standard error), or\n"
    "     standard output lost bytes\n"
    "  2  a bad command line\n";

// A whole number, or with decimals, from 1 to highest; nothing if not.
std::optional<double> Number(const std::optional<std::string>& text, double highest, bool whole) {
    if (!text) return std::nullopt;
    char* end = nullptr;
    // strtol and strtod set errno on overflow but never clear it, so a stale value would refuse a
    // good number.
    errno = 0;
    const char* start = text->c_str();
    // In whole mode "44100.5" stops at the point, which leaves *end at '.' and refuses the text;
    // strtod would take all of it.
    const double value = whole ? static_cast<double>(std::strtol(start, &end, 10)) : std::strtod(start, &end);
    // end equals start when no digits were read, as with an empty text. The range is written as a
    // negated "inside" test so that NaN, which strtod accepts and which fails every comparison, is
    // refused too.
    if (errno != 0 || end == start || *end != '\0' || !(value >= 1.0 && value <= highest)) return std::nullopt;
    return value;
}

// The command line, or the one line that says what is wrong with it.
std::variant<CommandLine, std::string> Parse(const std::vector<std::string>& arguments) {
    const auto read = host::ReadCommandLine("wav_report", OptionNames, arguments);
    if (const auto* error = std::get_if<host::CommandLineError>(&read)) return error->message;
    CommandLine line;
    std::optional<std::string> path;
    for (const host::Argument& argument : std::get<std::vector<host::Argument>>(read)) {
        if (argument.isOperand()) {
            // A second operand is an error rather than a replacement, and the message names both.
            if (path) return "wav_report: one FILE at a time ('" + *path + "' and '" + *argument.value + "')";
            path = argument.value;
        } else if (argument.option == "raw") {
            const auto rate = Number(argument.value, 10'000'000, true);
            if (!rate) return "wav_report: --raw needs a sample rate in Hz, a whole number from 1 to 10000000";
            // The upper limit of 10000000 fits an int, and whole mode has left no fraction to
            // lose.
            line.rawRate = static_cast<int>(*rate);
        } else if (argument.option == "high-pass") {
            line.highPassHz = Number(argument.value, 1000, false);
            if (!line.highPassHz) return "wav_report: --high-pass needs a corner frequency from 1 to 1000 Hz";
        } else if (argument.option == "help") {
            line.help = true;
        } else {
            // The last name left in OptionNames; an option added there needs a branch above this
            // one, or it would count as --version.
            line.version = true;
        }
    }
    // Asking for help or the version excuses a missing FILE. The path then stays empty, and main
    // returns before it would open it.
    if (!path && !line.help && !line.version) return "wav_report: no FILE to measure (see wav_report --help)";
    line.path = path.value_or("");
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before anything is opened, so that the recording cannot land on the number of a closed
    // standard stream.
    host::KeepStandardStreamsOpen();
    const auto parsed = Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << *error << '\n';
        return BadUsage;
    }
    const CommandLine& line = std::get<CommandLine>(parsed);
    if (line.help || line.version) {
        // Help wins when both are given. The temporary string from VersionText lives until the end
        // of this statement, long enough for fputs.
        std::fputs(line.help ? Usage : host::VersionText("wav_report").c_str(), stdout);
        return host::CloseStandardOutput("wav_report") ? 0 : Unreadable;
    }
    // Returns the exit status, so that a caller can report and leave main in one statement.
    const auto refuse = [&](const std::string& reason) {
        std::cerr << "wav_report: cannot read '" << line.path << "': " << reason << '\n';
        return Unreadable;
    };
    auto opened = tools::SoundInput::open(line.path, line.rawRate);
    if (const auto* reason = std::get_if<std::string>(&opened)) return refuse(*reason);
    // Only a reference: opened keeps the ownership and must stay in place until the last read.
    tools::SoundInput& input = *std::get<std::unique_ptr<tools::SoundInput>>(opened);

    int tones = 0;
    int rests = 0;
    // The counter is raised before printing, so tone, rest, tone come out as tone 1, rest 1, tone
    // 2. Lines already printed stay on standard output if a later read fails.
    tools::SpeakerAnalyser analyser(input.sampleRate(), [&](const tools::Stretch& stretch) {
        PrintStretch(stretch, stretch.rest ? ++rests : ++tones);
    });
    // Made once, outside the loop, because the filter carries its state from one block to the
    // next; a fresh one per block would put a jump at every boundary.
    std::optional<tools::HighPass> highPass;
    if (line.highPassHz) highPass.emplace(*line.highPassHz, input.sampleRate());
    std::vector<double> block(1 << 14);
    for (;;) {
        const auto read = input.read(block);
        if (const auto* reason = std::get_if<std::string>(&read)) return refuse(*reason);
        const std::size_t count = std::get<std::size_t>(read);
        if (count == 0) break;
        // Only the part just read is filtered and analysed. If a read brings 7232 samples, the
        // other 9152 places of the 16384 still hold older data.
        const std::span<double> samples = std::span<double>(block).first(count);
        if (highPass) highPass->apply(samples);
        analyser.add(samples);
    }
    // The totals are taken only after the input has ended, and the summary prints these rather
    // than the two counters above.
    const tools::SoundAnalysis analysis = analyser.finish();
    std::printf("tones %d\nrests %d\nworst_pitch_error_hz %.5f\nalias_floor_db %.1f\n", analysis.tones,
                analysis.rests, analysis.worstPitchErrorHz, analysis.aliasFloorDb);
    // printf may only have filled a buffer, so a full disk can first show here; the status is then
    // 1 although the measurement succeeded.
    return host::CloseStandardOutput("wav_report") ? 0 : Unreadable;
}
