// Pictures as PNG files, in this project's own encoding (png_encoder.h).
#pragma once

#include <string>

#include "outputs/file/output_file.h"
#include "outputs/picture/screen_picture.h"

namespace tools {

// Writes the picture into the file's stream; an empty string on success,
// else the reason. The file is not committed here.
std::string WritePng(const Picture& picture, OutputFile& file);

}  // namespace tools
