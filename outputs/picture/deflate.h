// Bytes compressed as a zlib stream (RFC 1950: a two-byte header, deflate
// blocks as RFC 1951 has them, Adler-32), the same bytes for the same input
// on every build: what a PNG's image data is.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tools {

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> bytes);

}  // namespace tools
