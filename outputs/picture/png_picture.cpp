// libpng's simplified interface: no setjmp, and errors come back as text.
#include "outputs/picture/png_picture.h"

#include <png.h>

#include <cstring>

namespace tools {

namespace {

// libpng gets the pixel array as plain bytes, three to a pixel, so padding inside Rgb would shift
// the colours that follow.
static_assert(sizeof(Rgb) == 3, "pictures are stored as packed RGB");

}  // namespace

std::string WritePng(const Picture& picture, OutputFile& file) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    // The first 0 says the samples are 8-bit already; the second, the row stride, lets libpng take
    // rows as packed, width times 3 bytes.
    const bool written = png_image_write_to_stdio(&image, file.stream(), 0, picture.pixels.data(), 0, nullptr) != 0;
    const std::string reason = written ? std::string() : std::string(image.message);
    png_image_free(&image);
    return reason;
}

Picture ReadPng(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // Set between the two read calls: the first fills in the file's own format, and this replaces
    // it so that the second converts to RGB.
    image.format = PNG_FORMAT_RGB;
    Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    return picture;
}

}  // namespace tools
