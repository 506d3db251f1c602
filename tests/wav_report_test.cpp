// wav_report as scripts use it: from a file, a pipe or headerless audio,
// within its documented limits, with one message and status 1 beyond them.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

using testing_support::FileBytes;
using testing_support::RunPcsim;
using testing_support::RunSettings;
using testing_support::RunWavReport;
using testing_support::ScratchFolder;

// Writes the low size bytes of value, lowest first, as WAV and raw PCM numbers are stored: 48000
// (BB80h) in 4 bytes becomes 80 BB 00 00. Size is at most 4, because a shift by 32 or more has no
// defined result for a 32-bit value.
void Put(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

// A 44-byte header of 16-bit mono PCM whose data chunk claims dataBytes.
std::string WavHeader(uint32_t rate, uint32_t dataBytes) {
    std::string bytes = "RIFF";
    // The RIFF size leaves out its own 8 leading bytes, so it is the 44-byte header less 8, plus
    // the data. The largest claim used below, FFFFFFC0h, gives FFFFFFE4h and still fits in 32
    // bits.
    Put(bytes, dataBytes + 36, 4);
    bytes += "WAVEfmt ";
    // The format chunk's length: the six fields up to the "data" tag take 2 + 2 + 4 + 4 + 2 + 2 =
    // 16 bytes.
    Put(bytes, 16, 4);
    Put(bytes, 1, 2);         // PCM
    Put(bytes, 1, 2);         // mono
    Put(bytes, rate, 4);
    Put(bytes, rate * 2, 4);  // bytes a second
    // Bytes a frame, one channel of two bytes; the next field is the bits a sample. Both must
    // agree with the rate line above for the header to be consistent.
    Put(bytes, 2, 2);
    Put(bytes, 16, 2);
    bytes += "data";
    Put(bytes, dataBytes, 4);
    return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a test starts the program that reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string SixteenBit(const std::vector<int16_t>& samples) {
    std::string bytes;
    // A negative sample is stored in two's complement: -5000 is EC78h and goes out as 78 EC.
    for (int16_t sample : samples) Put(bytes, static_cast<uint16_t>(sample), 2);
    return bytes;
}

// Each sample twice, left and right, as SDL's disk audio driver writes it.
std::string Stereo(const std::vector<int16_t>& samples) {
    std::vector<int16_t> both;
    for (int16_t sample : samples) both.insert(both.end(), {sample, sample});
    return SixteenBit(both);
}

// Records the melody and measures it once for the whole suite; the tests compare their own runs
// with that one report. They share the folder too, so a test must leave m.wav alone and write its
// variants under other names.
class WavReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScratchFolder;
        // The recording has to exist before the next line can measure it, so a failed run ends the
        // set-up here.
        ASSERT_EQ(RunPcsim({"--fast", "--wav", "m.wav"}, *folder_).status, 0);
        report_ = new testing_support::ProgramRun(RunWavReport({"m.wav"}, *folder_));
    }
    static void TearDownTestSuite() {
        delete report_;
        delete folder_;
    }
    static std::string Melody() { return FileBytes(*folder_ / "m.wav"); }
    // The melody's samples, after the 44-byte header.
    static std::vector<int16_t> MelodySamples() {
        const std::string bytes = Melody();
        // Two bytes a sample after the header. The subtraction is unsigned, so the file must hold
        // at least 44 bytes. The plain copy below relies on a host that stores low bytes first, as
        // the file does.
        std::vector<int16_t> samples((bytes.size() - 44) / 2);
        std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
        return samples;
    }

    static inline ScratchFolder* folder_ = nullptr;
    static inline testing_support::ProgramRun* report_ = nullptr;
};

TEST_F(WavReportTest, TheMelodyFileIsSixteenTonesAndARest) {
    ASSERT_EQ(report_->status, 0) << report_->err;
    EXPECT_EQ(report_->err, "");
    // The newline in front ties the match to whole summary lines. The error is printed with five
    // decimals and only four are compared, so the last digit may vary.
    EXPECT_NE(report_->out.find("\ntones 16\nrests 1\nworst_pitch_error_hz 0.0000"), std::string::npos) << report_->out;
    // rfind from position 0 matches only at the start, so this asks that the report begin with the
    // tone. Divisor 2544 gives 1193182 / 2544 = 469.0181 Hz.
    EXPECT_EQ(report_->out.rfind("tone 1 start_ms 0.000 length_ms 1000.000 hz 469.0181 divisor 2544 ", 0), 0u);
}

// The same report whichever way the samples come.
TEST_F(WavReportTest, APipeAW64StreamAndRawStereoGiveTheSameReport) {
    // The other reports are compared with this one, so nothing below means anything unless it
    // succeeded.
    ASSERT_EQ(report_->status, 0);
    // The name "-" stands for standard input, which cannot be searched back and forth like a file.
    const auto pipe = RunWavReport({"-"}, *folder_, RunSettings{.standardInput = Melody()});
    EXPECT_EQ(pipe.status, 0) << pipe.err;
    EXPECT_EQ(pipe.out, report_->out);

    SF_INFO info{.frames = 0, .samplerate = 48000, .channels = 1, .format = SF_FORMAT_W64 | SF_FORMAT_PCM_16,
                 .sections = 0, .seekable = 0};
    SNDFILE* w64 = sf_open((*folder_ / "m.w64").c_str(), SFM_WRITE, &info);
    ASSERT_NE(w64, nullptr);
    const std::vector<int16_t> samples = MelodySamples();
    sf_write_short(w64, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing completes the header and flushes the samples, so it must come before the file is
    // read back for the pipe.
    sf_close(w64);
    const auto stream = RunWavReport({"-"}, *folder_, RunSettings{.standardInput = FileBytes(*folder_ / "m.w64")});
    EXPECT_EQ(stream.status, 0) << stream.err;
    EXPECT_EQ(stream.out, report_->out);

    // Headerless audio carries no rate, so the command line gives it, and its frames are taken as
    // two 16-bit channels. With both channels equal, the report must match the mono file's to the
    // byte.
    WriteBytes(*folder_ / "m.raw", Stereo(samples));
    const auto raw = RunWavReport({"--raw", "48000", "m.raw"}, *folder_);
    EXPECT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(raw.out, report_->out);

    // The same command line in its other spellings.
    WriteBytes(*folder_ / "-m.raw", Stereo(samples));
    // The option may be joined to its value, or follow FILE, and "--" ends the options so that a
    // name starting with a dash is taken as FILE. The first element names its type because the
    // loop deduces the list's type from it.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--raw=48000", "m.raw"}, {"m.raw", "--raw", "48000"},
          {"--raw=48000", "--", "-m.raw"}}) {
        const auto spelled = RunWavReport(arguments, *folder_);
        EXPECT_EQ(spelled.status, 0) << spelled.err;
        EXPECT_EQ(spelled.out, report_->out) << arguments.back();
    }
}

TEST_F(WavReportTest, AFullStandardOutputIsStatus1WithOneMessage) {
    // On Linux each write to /dev/full fails for want of space, so a script learns from the status
    // that its report was lost.
    const auto run = RunWavReport({"m.wav"}, *folder_, RunSettings{.standardOutputFile = "/dev/full"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "wav_report: write error: No space left on device\n");
}

// DOSBox records at 44.1 kHz: a tone switched at whole samples, then silence.
TEST(WavReport, RawAudioAt44100Hertz) {
    ScratchFolder folder;
    constexpr int Rate = 44100;
    // The period is about 100.24 samples, not a whole number, so the switching points fall up to a
    // sample away from the ideal ones.
    const double period = 2712 * Rate / 1193182.0;  // 440 Hz
    std::vector<int16_t> samples(Rate);
    // Only the first 22050 samples sound; the rest keep the zeros the vector was made with. That
    // is 500 ms of tone and 500 ms of silence.
    for (std::size_t i = 0; i < samples.size() / 2; ++i) {
        samples[i] = std::fmod(static_cast<double>(i), period) < period / 2 ? 8000 : -8000;
    }
    WriteBytes(folder / "dosbox.raw", Stereo(samples));
    const auto run = RunWavReport({"--raw", "44100", "dosbox.raw"}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    double toneStart = -1, toneLength = -1, hertz = 0, restStart = -1, restLength = -1;
    unsigned divisor = 0;
    // Six values are stored: the skipped remainder of the tone's line, %*[^\n], does not count. A
    // result below 6 means that the report's layout differs, and the report is shown.
    ASSERT_EQ(std::sscanf(run.out.c_str(),
                          "tone 1 start_ms %lf length_ms %lf hz %lf divisor %u %*[^\n]\nrest 1 start_ms %lf length_ms %lf",
                          &toneStart, &toneLength, &hertz, &divisor, &restStart, &restLength),
              6)
        << run.out;
    // Edges switched at whole samples are timed to within a sample.
    EXPECT_NEAR(toneStart, 0.0, 0.05);
    // A sample lasts 1/44100 s, about 0.023 ms, so the tolerance is a little over two samples.
    EXPECT_NEAR(toneLength, 500.0, 0.05);
    EXPECT_EQ(divisor, 2712u);
    EXPECT_NEAR(hertz, 1193182.0 / 2712, 0.01);
    EXPECT_NEAR(restStart, 500.0, 0.05);
    EXPECT_NEAR(restLength, 500.0, 0.05);
    EXPECT_NE(run.out.find("\ntones 1\nrests 1\n"), std::string::npos);
}

TEST(WavReport, DitheredSilenceIsOneRest) {
    ScratchFolder folder;
    // The fixed seed gives the same noise on each run. Its peak of 3 in 32768 is about -81 dB of
    // full scale, so the samples are quiet but not all zero.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> dither(-3, 3);
    std::vector<int16_t> samples(10 * 48000);
    for (int16_t& sample : samples) sample = static_cast<int16_t>(dither(random));
    WriteBytes(folder / "quiet.wav", WavHeader(48000, static_cast<uint32_t>(samples.size() * 2)) + SixteenBit(samples));
    const auto run = RunWavReport({"quiet.wav"}, folder);
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole report is compared: 480000 samples at 48000 Hz make one rest of 10000 ms. With no
    // tone to measure, the pitch error stays 0 and the alias floor reads -300.0.
    EXPECT_EQ(run.out,
              "rest 1 start_ms 0.000 length_ms 10000.000\ntones 0\nrests 1\nworst_pitch_error_hz 0.00000\n"
              "alias_floor_db -300.0\n");
}

// One input that is refused. The last argument must be FILE, since the test takes the name quoted
// in the expected message from there.
struct Refusal {
    std::string name;
    std::vector<std::string> arguments;
    std::string input;     // written to a file "in" (when arguments name it) or piped
    std::string message;   // after "wav_report: cannot read 'NAME': "
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class WavReportRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(WavReportRefuses, WithOneMessageAndStatus1) {
    ScratchFolder folder;
    const Refusal& refusal = GetParam();
    // The last argument decides how the input arrives. For a folder or a device the file "in" is
    // written as well, but no argument names it.
    const bool piped = refusal.arguments.back() == "-";
    if (!piped) WriteBytes(folder / "in", refusal.input);
    const auto run = RunWavReport(refusal.arguments, folder, RunSettings{.standardInput = piped ? refusal.input : ""});
    EXPECT_EQ(run.status, 1);
    // A refused input leaves no partial report, even when the fault shows only after part of a
    // stream has been read.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "wav_report: cannot read '" + refusal.arguments.back() + "': " + refusal.message + "\n");
}

// 96000 zero bytes are 48000 samples of 16 bits, one second at 48000 Hz.
const std::string OneSecond = std::string(96000, '\0');
const std::string TooLong = "longer than the 600 s wav_report measures";

// The claims are worked out in bytes. FFFFFFC0h bytes are 2147483616 samples, or 44739 s at 48000
// Hz, refused though no samples follow. 2 * 96000 bytes claim 96000 samples where OneSecond holds
// 48000. At 8000 Hz, 601 s take 601 * 16000 bytes in mono but 601 * 32000 as raw audio, which has
// two channels. The names become test names, so they hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rows, WavReportRefuses,
    ::testing::Values(
        Refusal{"HeaderClaimingFourGigabytesPiped", {"-"}, WavHeader(48000, 0xFFFFFFC0),
                "its header claims 44739 s, " + TooLong},
        Refusal{"HeaderClaimingMoreThanAFileHolds", {"in"}, WavHeader(48000, 2 * 96000) + OneSecond,
                "its header claims more samples than the file holds"},
        Refusal{"HeaderClaimingMoreThanAPipeHolds", {"-"}, WavHeader(48000, 2 * 96000) + OneSecond,
                "its header claims 96000 samples, but it holds 48000"},
        Refusal{"NoSamples", {"in"}, WavHeader(48000, 0), "it holds no samples"},
        Refusal{"NoSamplesPiped", {"-"}, WavHeader(48000, 0), "it holds no samples"},
        Refusal{"RawWithNoSamples", {"--raw", "44100", "-"}, "", "it holds no samples"},
        Refusal{"RateTooLow", {"in"}, WavHeader(4000, 8000) + std::string(8000, '\0'),
                "its sample rate of 4000 Hz is outside 8000 to 192000 Hz"},
        Refusal{"RateTooHigh", {"--raw", "384000", "-"}, std::string(4000, '\0'),
                "its sample rate of 384000 Hz is outside 8000 to 192000 Hz"},
        Refusal{"LongerThanTheLimit", {"in"}, WavHeader(8000, 601 * 16000) + std::string(601 * 16000, '\0'),
                "its header claims 601 s, " + TooLong},
        Refusal{"StreamLongerThanTheLimit", {"--raw", "8000", "-"}, std::string(601 * 32000, '\0'),
                "it lasts " + TooLong},
        Refusal{"AFolder", {"."}, "", "it is a folder"},
        // A device's size is 0, whatever it holds: it is read as a stream,
        // up to the limit.
        Refusal{"AnEndlessDevice", {"--raw", "44100", "/dev/zero"}, "", "it lasts " + TooLong},
        Refusal{"AnEmptyDevice", {"--raw", "44100", "/dev/null"}, "", "it holds no samples"}),
    [](const auto& info) { return info.param.name; });

// DOSBox holds a silent speaker at its low level, not at zero: only with the
// steady level taken away is the hold between two tones a rest. (The tones
// are C6, the note after the melody's rest: below about 470 Hz the first low
// phases after a rest, while the filter settles, last long enough to be
// taken for rests.)
TEST(WavReport, AHighPassTurnsASteadyLevelIntoARest) {
    ScratchFolder folder;
    constexpr int Rate = 44100;
    const double period = 1272 * Rate / 1193182.0;  // 938 Hz
    // One and a half seconds, 66150 samples, all at the low level at first. The loop puts tones in
    // the first and last thirds, so samples 22050 to 44099 hold -5000 from 500 to 1000 ms.
    std::vector<int16_t> samples(3 * Rate / 2, -5000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool sounding = i < samples.size() / 3 || i >= 2 * samples.size() / 3;
        if (sounding) samples[i] = std::fmod(static_cast<double>(i), period) < period / 2 ? 5000 : -5000;
    }
    WriteBytes(folder / "held.raw", Stereo(samples));
    const auto held = RunWavReport({"--raw", "44100", "held.raw"}, folder);
    ASSERT_EQ(held.status, 0) << held.err;
    // Unfiltered, the held level is far above silence, so no rest may be reported.
    EXPECT_NE(held.out.find("\nrests 0\n"), std::string::npos) << held.out;

    const auto filtered = RunWavReport({"--raw", "44100", "--high-pass", "20", "held.raw"}, folder);
    ASSERT_EQ(filtered.status, 0) << filtered.err;
    EXPECT_NE(filtered.out.find("\ntones 2\nrests 1\n"), std::string::npos) << filtered.out;
    double restStart = -1, restLength = -1;
    // The rest's line follows the first tone's, so it is searched for and the scan starts from
    // there.
    const std::size_t rest = filtered.out.find("rest 1 ");
    ASSERT_NE(rest, std::string::npos) << filtered.out;
    ASSERT_EQ(std::sscanf(filtered.out.c_str() + rest, "rest 1 start_ms %lf length_ms %lf", &restStart, &restLength), 2);
    EXPECT_NEAR(restStart, 500.0, 10.0);  // the level falls to rest within a few milliseconds
    // The end is far sharper than the start: the tone's phase runs on from the file's beginning,
    // and sample 44100 falls in a high half, so the level jumps from -5000 to 5000 exactly there.
    EXPECT_NEAR(restStart + restLength, 1000.0, 0.1);
}

// One command line that is refused, with the whole line expected on standard error, less its
// newline.
struct BadCommandLine {
    std::vector<std::string> arguments;
    std::string message;
};

// Quotes show where each argument begins and ends in a failure's message.
void PrintTo(const BadCommandLine& line, std::ostream* out) {
    for (const auto& argument : line.arguments) *out << "'" << argument << "' ";
}

class WavReportCommandLine : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(WavReportCommandLine, ABadOneIsStatus2WithOneLine) {
    // The folder stays empty, so the FILEs named in the cases do not exist. Status 2 with a
    // message about the command line, rather than status 1 for an unreadable file, shows that the
    // arguments are judged first.
    ScratchFolder folder;
    const auto run = RunWavReport(GetParam().arguments, folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, GetParam().message + "\n");
}

const std::string RawError = "wav_report: --raw needs a sample rate in Hz, a whole number from 1 to 10000000";
const std::string HighPassError = "wav_report: --high-pass needs a corner frequency from 1 to 1000 Hz";

// An option that needs a value takes the next argument whatever it looks like: in "--raw a.raw"
// the name is read as the rate, and the complaint is about the rate, not about a missing FILE. An
// empty value, a fraction for the rate and a 0 are refused like a missing value.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavReportCommandLine,
    ::testing::Values(BadCommandLine{{}, "wav_report: no FILE to measure (see wav_report --help)"},
                      BadCommandLine{{"a.wav", "b.wav"}, "wav_report: one FILE at a time ('a.wav' and 'b.wav')"},
                      BadCommandLine{{"--raw", "a.raw"}, RawError},
                      BadCommandLine{{"--raw", "0", "a.raw"}, RawError},
                      BadCommandLine{{"--raw=44100.5", "a.raw"}, RawError},
                      BadCommandLine{{"--raw"}, RawError},
                      BadCommandLine{{"--high-pass", "0", "a.wav"}, HighPassError},
                      BadCommandLine{{"--high-pass", "a.wav"}, HighPassError},
                      BadCommandLine{{"--high-pass=", "a.wav"}, HighPassError},
                      BadCommandLine{{"--bogus", "a.wav"},
                                     "wav_report: unknown option '--bogus' (see wav_report --help)"},
                      BadCommandLine{{"-x", "a.wav"}, "wav_report: unknown option '-x' (see wav_report --help)"},
                      BadCommandLine{{"--help=1"}, "wav_report: --help takes no value ('--help=1')"}));

TEST(WavReport, HelpAndVersionGoToStandardOutputWithStatus0) {
    ScratchFolder folder;
    const std::string usage = "Usage: wav_report [OPTION]... FILE\n";
    // PCDEMO_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time.
    const std::string version = "wav_report (pcdemo) " PCDEMO_VERSION "\n";
    for (const auto& [option, start] : {std::pair{"--help", usage}, {"-h", usage}, {"--version", version}}) {
        const auto run = RunWavReport({option}, folder);
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_EQ(run.err, "") << option;
        // Only the start is compared, so the help's later lines can change without touching this
        // test.
        EXPECT_EQ(run.out.rfind(start, 0), 0u) << run.out;
    }
}

}  // namespace
