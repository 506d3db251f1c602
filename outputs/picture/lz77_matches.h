// The bytes as deflate's LZ77 sees them: literals, and copies of up to 258
// bytes from up to 32,768 bytes back.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tools {

struct Lz77Token {
    uint16_t length;    // a copy's length (3 to 258), or the literal byte
    uint16_t distance;  // a copy's distance (1 to 32,768); 0 for a literal

    bool isLiteral() const { return distance == 0; }
    bool operator==(const Lz77Token&) const = default;
};

inline constexpr int ShortestMatch = 3;
inline constexpr int LongestMatch = 258;
inline constexpr int Window = 32768;

// The bytes as literals and copies, always the same for the same bytes:
// the longest earlier match through a hash chain of three-byte prefixes
// (the nearest of equal length), taken unless the next byte begins a
// longer one (lazy matching).
std::vector<Lz77Token> FindMatches(std::span<const uint8_t> bytes);

}  // namespace tools
