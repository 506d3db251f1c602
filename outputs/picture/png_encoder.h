// Pictures as PNG bytes, encoded here rather than by a library, so that
// every build (pcsim's, the web page's) writes the same bytes for the same
// picture: 8-bit RGB, each row's filter chosen by one fixed rule, the
// image data compressed by this project's own deflate.
#pragma once

#include <cstdint>
#include <vector>

#include "outputs/picture/screen_picture.h"

namespace tools {

// The whole PNG file; empty for a picture without a pixel, which PNG
// cannot hold.
std::vector<uint8_t> EncodePng(const Picture& picture);

}  // namespace tools
