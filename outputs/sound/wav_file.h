// WAV files of mono 16-bit PCM, through libsndfile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outputs/file/output_file.h"

namespace tools {

// Writes the samples into the file as a WAV; an empty string on
// success, else libsndfile's reason. The file is not committed here.
std::string WriteWav(const std::vector<int16_t>& samples, int sampleRate, OutputFile& file);

}  // namespace tools
