// How long an instruction takes on the simulated PC: by default one pass of
// the count-down loop on the first PCs, `loop` at 17 clocks of the 8088's
// 4.77 MHz (the 14.31818 MHz crystal divided by 3): 3.5619 us, so that
// 2801 passes last 9.98 ms. Times are kept as exact fractions of a
// microsecond and charged to the clock in whole microseconds, the
// fraction carried on.
#pragma once

#include <cstdint>

namespace sim {

struct InstructionTime {
    // Microseconds per instruction: numerator / denominator.
    uint64_t numerator = 17 * 3 * 1'000'000;
    uint64_t denominator = 14'318'180;

    static InstructionTime None() { return {0, 1}; }
    static InstructionTime Nanoseconds(uint64_t ns) { return {ns, 1000}; }
    bool takesTime() const { return numerator != 0; }
};

// Instructions counted, and the whole microseconds they have been charged.
class InstructionCharge {
public:
    explicit InstructionCharge(InstructionTime time) : time_(time) {}

    // The microseconds that count more instructions add to what was charged.
    uint64_t add(uint64_t count) {
        if (time_.numerator == 0) return 0;
        instructions_ += count;
        const auto total = static_cast<uint64_t>(static_cast<unsigned __int128>(instructions_) * time_.numerator /
                                                 time_.denominator);
        const uint64_t microseconds = total - charged_;
        charged_ = total;
        return microseconds;
    }

private:
    InstructionTime time_;
    uint64_t instructions_ = 0;
    uint64_t charged_ = 0;
};

}  // namespace sim
