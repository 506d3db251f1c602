#include "outputs/picture/checksums.h"

#include <algorithm>
#include <cstddef>

namespace tools {

namespace {

constexpr uint32_t CrcPolynomial = 0xEDB88320;
constexpr uint32_t AdlerModulus = 65521;
// The most bytes whose sums cannot overflow 32 bits before the modulus.
constexpr std::size_t AdlerRun = 5552;

}  // namespace

// A bit at a time, with no table: a PNG's CRCs cover its chunks, whose
// image data is already compressed, so there is little to go through.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t previous) {
    uint32_t crc = ~previous;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (CrcPolynomial & (0 - (crc & 1)));
    }
    return ~crc;
}

uint32_t Adler32(std::span<const uint8_t> bytes, uint32_t previous) {
    uint32_t low = previous & 0xFFFF;
    uint32_t high = previous >> 16;
    while (!bytes.empty()) {
        const std::span<const uint8_t> run = bytes.first(std::min(bytes.size(), AdlerRun));
        for (const uint8_t byte : run) {
            low += byte;
            high += low;
        }
        low %= AdlerModulus;
        high %= AdlerModulus;
        bytes = bytes.subspan(run.size());
    }
    return high << 16 | low;
}

}  // namespace tools
