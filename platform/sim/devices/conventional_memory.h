// The PC's 640 KiB of conventional memory, from address 0: the interrupt
// vectors, the BIOS data area, DOS and the program. The simulated PC owns
// it, so its firmware and a processor in front of it see the same bytes.
// It starts as zeros, pages the host hands out as they are first touched.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace sim {

class ConventionalMemory {
public:
    static constexpr uint32_t Bytes = 640 * 1024;

    ConventionalMemory();

    std::span<uint8_t> bytes() { return {data_.get(), Bytes}; }
    std::span<const uint8_t> bytes() const { return {data_.get(), Bytes}; }

    // Little-endian words at a linear address below Bytes - 1.
    uint16_t word(uint32_t address) const {
        return static_cast<uint16_t>(data_[address] | data_[address + 1] << 8);
    }
    void setWord(uint32_t address, uint16_t value) {
        data_[address] = static_cast<uint8_t>(value & 0xFF);
        data_[address + 1] = static_cast<uint8_t>(value >> 8);
    }

private:
    struct Free {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<uint8_t[], Free> data_;
};

}  // namespace sim
