// PNG files read back through libpng: a decoder of someone else's, to check
// the pictures that this project encodes itself.
#pragma once

#include <string>

#include "outputs/picture/screen_picture.h"

namespace testing_support {

// The picture as RGB, whatever kind of PNG; an empty picture when libpng
// refuses the file (a bad CRC, a broken zlib stream, a wrong Adler-32).
tools::Picture ReadPng(const std::string& path);

}  // namespace testing_support
