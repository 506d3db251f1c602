// WAV files of mono 16-bit PCM, through libsndfile.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "outputs/file/output_file.h"

namespace tools {

// Writes the samples into the file's descriptor; an empty string on
// success, else libsndfile's reason. The file is not committed here.
std::string WriteWav(const std::vector<int16_t>& samples, int sampleRate, OutputFile& file);

struct Recording {
    int sampleRate = 0;
    std::vector<double> samples;  // first channel, -1..1
};

// The recording, or the reason it cannot be read.
std::variant<Recording, std::string> ReadWav(const std::string& path);

}  // namespace tools
