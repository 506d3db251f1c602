// A prefix code as deflate defines it (RFC 1951, 3.2.2): each symbol's code
// length, and the canonical codes those lengths give.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "outputs/picture/bit_writer.h"

namespace tools {

class HuffmanCode {
public:
    // The code of least total length for these frequencies with no code
    // longer than maxBits (package-merge). A symbol of frequency 0 gets no
    // code; with fewer than two symbols used, the lowest unused ones make
    // up two codes of one bit, so that every code is complete.
    static HuffmanCode ForFrequencies(std::span<const uint32_t> frequencies, int maxBits);

    // The canonical code of these lengths (0: no code).
    static HuffmanCode ForLengths(std::vector<uint8_t> lengths);

    const std::vector<uint8_t>& lengths() const { return lengths_; }
    void write(BitWriter& out, int symbol) const { out.put(codes_[symbol], lengths_[symbol]); }

private:
    std::vector<uint8_t> lengths_;
    std::vector<uint16_t> codes_;  // bits reversed, to go out lowest first
};

}  // namespace tools
