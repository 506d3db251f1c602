// A recording read a block at a time, from a file or a pipe, so that
// measuring it takes the same memory whatever its length; and the limits
// of what is measured.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tools {

struct SoundLimits {
    static constexpr double LongestSeconds = 600.0;  // ten minutes
    static constexpr int LowestRate = 8000;           // Hz
    static constexpr int HighestRate = 192000;        // Hz
};

class SoundInput {
public:
    // path "-" is standard input. With rawRate, the input has no header: 16-bit
    // signed little-endian stereo at that rate (as SDL's disk audio driver
    // writes it); else any format libsndfile reads. The reason on failure.
    static std::variant<std::unique_ptr<SoundInput>, std::string> open(const std::string& path,
                                                                       std::optional<int> rawRate);
    ~SoundInput();
    SoundInput(const SoundInput&) = delete;
    SoundInput& operator=(const SoundInput&) = delete;

    int sampleRate() const { return sampleRate_; }

    // Fills out with the next samples of the first channel, -1..1; the
    // count, 0 at the end, or why the input cannot be measured: longer than
    // the limit, no samples at all, or fewer samples than its header claims.
    std::variant<std::size_t, std::string> read(std::span<double> out);

private:
    struct SndFile;
    SoundInput(SndFile* file, int sampleRate, int channels, std::optional<long long> claimedFrames);

    SndFile* file_;
    int sampleRate_;
    int channels_;
    std::optional<long long> claimedFrames_;  // when the header gives a length
    long long framesRead_ = 0;
    std::vector<double> frames_;
};

// A whole recording in memory (first channel, -1..1), for checks of short ones.
struct Recording {
    int sampleRate = 0;
    std::vector<double> samples;
};

std::variant<Recording, std::string> ReadRecording(const std::string& path);

}  // namespace tools
