// Counter 2 of the 8253/8254 interval timer, the one wired to the speaker:
// programmed through the command port and its data port.
#pragma once

#include <cstdint>

namespace sim {

class IntervalTimerCounter2 {
public:
    enum class Access : uint8_t { Latch = 0, LowOnly = 1, HighOnly = 2, LowThenHigh = 3 };

    // Writes to the command port; commands for other counters are ignored.
    void writeCommand(uint8_t command);
    void writeData(uint8_t value);
    // Reads give back the loaded count (this model keeps no running count).
    uint8_t readData();

    bool loaded() const { return loaded_; }
    uint8_t countingMode() const { return mode_; }
    bool bcd() const { return bcd_; }
    // The programmed count in input-clock ticks; a count of 0 means 65536
    // (10000 in BCD).
    uint32_t effectiveCount() const;
    uint16_t rawCount() const { return count_; }

private:
    Access access_ = Access::LowThenHigh;
    uint8_t mode_ = 3;
    bool bcd_ = false;
    bool loaded_ = false;
    bool highBytePending_ = false;  // the write flip-flop
    bool highByteReadNext_ = false;
    uint16_t count_ = 0;
    uint8_t pendingLow_ = 0;
};

}  // namespace sim
