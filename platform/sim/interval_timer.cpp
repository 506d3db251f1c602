// The command byte and the count loading of timer counter 2.
#include "interval_timer.h"

namespace sim {

namespace {

constexpr uint8_t CounterSelectShift = 6;
constexpr uint8_t Counter2 = 2;

uint32_t DecodeBcd(uint16_t count) {
    uint32_t value = 0;
    for (int shift = 12; shift >= 0; shift -= 4) value = value * 10 + ((count >> shift) & 0xF);
    return value;
}

}  // namespace

void IntervalTimerCounter2::writeCommand(uint8_t command) {
    if ((command >> CounterSelectShift) != Counter2) return;
    const auto access = static_cast<Access>((command >> 4) & 3);
    if (access == Access::Latch) return;  // a latch changes no setting
    access_ = access;
    mode_ = static_cast<uint8_t>((command >> 1) & 7);
    if (mode_ >= 6) mode_ = static_cast<uint8_t>(mode_ - 4);  // 6 and 7 alias 2 and 3
    bcd_ = (command & 1) != 0;
    loaded_ = false;  // a new command stops the counter until its count arrives
    highBytePending_ = false;
    highByteReadNext_ = false;
}

void IntervalTimerCounter2::writeData(uint8_t value) {
    switch (access_) {
        case Access::LowOnly:
            count_ = value;
            loaded_ = true;
            break;
        case Access::HighOnly:
            count_ = static_cast<uint16_t>(value << 8);
            loaded_ = true;
            break;
        case Access::LowThenHigh:
        case Access::Latch:
            if (!highBytePending_) {
                pendingLow_ = value;
                highBytePending_ = true;
            } else {
                count_ = static_cast<uint16_t>(pendingLow_ | (value << 8));
                highBytePending_ = false;
                loaded_ = true;
            }
            break;
    }
}

uint8_t IntervalTimerCounter2::readData() {
    switch (access_) {
        case Access::LowOnly: return static_cast<uint8_t>(count_ & 0xFF);
        case Access::HighOnly: return static_cast<uint8_t>(count_ >> 8);
        default: break;
    }
    const bool high = highByteReadNext_;
    highByteReadNext_ = !highByteReadNext_;
    return static_cast<uint8_t>(high ? count_ >> 8 : count_ & 0xFF);
}

uint32_t IntervalTimerCounter2::effectiveCount() const {
    if (bcd_) {
        const uint32_t decimal = DecodeBcd(count_);
        return decimal == 0 ? 10000 : decimal;
    }
    return count_ == 0 ? 65536u : count_;
}

}  // namespace sim
