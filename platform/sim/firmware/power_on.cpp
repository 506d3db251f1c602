// What the firmware leaves when the PC has started: every vector pointing
// into the ROM, the data area filled in, the timer's counters 0 and 1
// programmed, and the adapter in its text mode with the screen cleared.
#include "platform/sim/simulated_pc.h"

#include "platform/ports.h"

namespace sim {

namespace {

// Equipment word bits 4-5: the adapter at start, 80 x 25 colour or mono.
constexpr uint16_t ColourEquipment = 0x0020;
constexpr uint16_t MonochromeEquipment = 0x0030;
constexpr uint32_t VectorBytes = 4;

// Counter 0 as the system tick (mode 3, count 0: 65,536 ticks, 18.2065 Hz),
// counter 1 as the refresh request (mode 2, every 18 ticks).
constexpr uint8_t SystemTickCommand =
    pc::TimerCommand(pc::TimerCounter0, pc::TimerAccess::LowThenHigh, pc::CountingMode::SquareWave, false);
static_assert(SystemTickCommand == 0x36);
constexpr uint8_t RefreshCommand =
    pc::TimerCommand(pc::TimerCounter1, pc::TimerAccess::LowOnly, pc::CountingMode::RateGenerator, false);
static_assert(RefreshCommand == 0x54);

}  // namespace

void SimulatedPc::powerOn() {
    for (unsigned vector = 0; vector < 256; ++vector) {
        memory_.setWord(vector * VectorBytes, rom_.entry(static_cast<uint8_t>(vector)));
        memory_.setWord(vector * VectorBytes + 2, Rom::Segment);
    }
    BiosDataArea area = dataArea();
    area.setWord(bda::Equipment, config_.adapter == Adapter::Colour ? ColourEquipment : MonochromeEquipment);
    area.setWord(bda::MemoryKb, config_.memoryKb);
    keyboardServices_.powerOn();
    firmwareOut(pc::TimerCommandPort, SystemTickCommand);
    firmwareOut(pc::TimerCounter0Port, 0);
    firmwareOut(pc::TimerCounter0Port, 0);
    firmwareOut(pc::TimerCommandPort, RefreshCommand);
    firmwareOut(pc::TimerCounter1Port, pc::RefreshRequestTicks);
    // A start mode that is given is only reported, as it was left by
    // whatever ran before.
    if (!config_.initialMode && video_.setMode(video_.mode())) videoServices_.programRegisters();
}

}  // namespace sim
