// The teletype's bell, as the IBM AT's BIOS rings it: counter 2 at 1331
// (896 Hz) with the speaker on for 31/64 s of the clock, then port 61h put
// back as it was. The firmware's own port writes leave no trace.
#include "platform/ports.h"
#include "platform/sim/simulated_pc.h"

namespace sim {

namespace {

constexpr uint16_t BellCount = 1331;
constexpr uint64_t BellMicroseconds = 31 * 1000000 / 64;

}  // namespace

void SimulatedPc::bell() {
    const auto before = static_cast<uint8_t>(speaker_.readPort61(clock_.now()) & pc::SystemControlWrittenBits);
    firmwareOut(pc::TimerCommandPort, pc::TimerCounter2SquareWave);
    firmwareOut(pc::TimerCounter2Port, BellCount & 0xFF);
    firmwareOut(pc::TimerCounter2Port, BellCount >> 8);
    firmwareOut(pc::SystemControlPortB, before | pc::Counter2GateBit | pc::SpeakerDataBit);
    clock_.advance(BellMicroseconds);
    firmwareOut(pc::SystemControlPortB, before);
}

}  // namespace sim
