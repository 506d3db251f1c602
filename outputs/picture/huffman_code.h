// A prefix code as deflate defines it (RFC 1951, 3.2.2): each symbol's code
// length, and the canonical codes those lengths give.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "outputs/picture/bit_writer.h"

namespace tools {

class HuffmanCode {
public:
    static constexpr int MostSymbols = 288;  // deflate's literal and length code, the largest

    // Huffman's code for these frequencies, none of its codes longer than
    // maxBits (the frequencies' sum below 2^31). A symbol of frequency 0
    // gets no code; with fewer than two symbols used, the lowest unused
    // ones make up two codes of one bit, so that every code is complete.
    static HuffmanCode ForFrequencies(std::span<const uint32_t> frequencies, int maxBits);

    // The canonical code of these lengths (0: no code).
    static HuffmanCode ForLengths(std::span<const uint8_t> lengths);

    std::span<const uint8_t> lengths() const { return std::span(lengths_).first(symbols_); }
    void write(BitWriter& out, int symbol) const { out.put(codes_[symbol], lengths_[symbol]); }

private:
    std::array<uint8_t, MostSymbols> lengths_{};
    std::array<uint16_t, MostSymbols> codes_{};  // bits reversed, to go out lowest first
    std::size_t symbols_ = 0;
};

}  // namespace tools
