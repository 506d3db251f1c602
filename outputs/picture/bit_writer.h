// Bits into bytes as deflate packs them: each value from its lowest bit,
// each byte filled from its lowest bit.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    // The lowest count bits of value (count at most 32).
    void put(uint32_t value, int count) {
        pending_ |= static_cast<uint64_t>(value & Mask(count)) << filled_;
        filled_ += count;
        while (filled_ >= 8) {
            bytes_.push_back(static_cast<uint8_t>(pending_));
            pending_ >>= 8;
            filled_ -= 8;
        }
    }

    // Pads the last byte with zero bits, as a stored block and the end of
    // the stream begin on a byte.
    void alignToByte() {
        if (filled_ > 0) put(0, 8 - filled_);
    }

private:
    static uint32_t Mask(int count) { return count >= 32 ? 0xFFFFFFFF : (uint32_t{1} << count) - 1; }

    std::vector<uint8_t>& bytes_;
    uint64_t pending_ = 0;
    int filled_ = 0;  // bits in pending_, fewer than 8 between calls
};

}  // namespace tools
