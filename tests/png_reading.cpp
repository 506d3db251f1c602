// libpng's simplified interface: no setjmp, and errors come back as text.
#include "png_reading.h"

#include <png.h>

#include <cstring>

namespace testing_support {

tools::Picture ReadPng(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng refuses an image whose version is not set, and wants the other fields zero.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // Chosen between the two reading calls, so that libpng converts grey, palette or 16-bit files
    // to three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    tools::Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    // Stride 0 means rows without padding: 640 pixels take 1920 bytes.
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    return picture;
}

}  // namespace testing_support
