// libsndfile writes through the temporary file's descriptor, which stays
// open for the commit.
#include "outputs/sound/wav_file.h"

#include <sndfile.h>

namespace tools {

std::string WriteWav(const std::vector<int16_t>& samples, int sampleRate, OutputFile& file) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open_fd(file.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!sound) return sf_strerror(nullptr);
    const auto count = static_cast<sf_count_t>(samples.size());
    const bool written = sf_write_short(sound, samples.data(), count) == count;
    std::string reason = written ? std::string() : std::string(sf_strerror(sound));
    if (sf_close(sound) != 0 && reason.empty()) reason = "closing the sound file failed";
    return reason;
}

std::variant<Recording, std::string> ReadWav(const std::string& path) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
    if (!sound) return std::string(sf_strerror(nullptr));
    std::vector<double> frames(static_cast<std::size_t>(info.frames) * info.channels);
    const sf_count_t read = sf_readf_double(sound, frames.data(), info.frames);
    sf_close(sound);
    Recording recording{info.samplerate, {}};
    recording.samples.reserve(static_cast<std::size_t>(read));
    for (sf_count_t i = 0; i < read; ++i) recording.samples.push_back(frames[static_cast<std::size_t>(i) * info.channels]);
    return recording;
}

}  // namespace tools
