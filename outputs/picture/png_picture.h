// Pictures as PNG files, through libpng.
#pragma once

#include <string>

#include "outputs/file/output_file.h"
#include "outputs/picture/screen_picture.h"

namespace tools {

// Writes the picture into the file's stream; an empty string on success,
// else libpng's reason. The file is not committed here.
std::string WritePng(const Picture& picture, OutputFile& file);

// Reads a PNG back as RGB, for checks; an empty picture on failure.
Picture ReadPng(const std::string& path);

}  // namespace tools
