#include "outputs/picture/png_picture.h"

#include <cerrno>
#include <cstring>

#include "outputs/picture/png_encoder.h"

namespace tools {

// What the stream cannot take (a full disk, a closed FIFO) shows here or
// in the file's commit, which flushes it.
std::string WritePng(const Picture& picture, OutputFile& file) {
    const std::vector<uint8_t> png = EncodePng(picture);
    if (png.empty()) return "a PNG needs a picture of at least one pixel";
    errno = 0;
    if (std::fwrite(png.data(), 1, png.size(), file.stream()) != png.size()) {
        return errno != 0 ? std::strerror(errno) : "the write failed";
    }
    return "";
}

}  // namespace tools
