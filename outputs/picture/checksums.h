// The two checksums a PNG carries: CRC-32 over each chunk's type and data,
// and Adler-32 over the uncompressed bytes at the end of its zlib stream.
#pragma once

#include <cstdint>
#include <span>

namespace tools {

// CRC-32 as PNG and zlib have it (polynomial 0xEDB88320, reflected, starting
// and ending inverted); previous is the CRC of the bytes before, to go on.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t previous = 0);

// Adler-32 (RFC 1950): the two sums modulo 65,521 in one word; previous is
// the checksum of the bytes before, 1 for none.
uint32_t Adler32(std::span<const uint8_t> bytes, uint32_t previous = 1);

}  // namespace tools
