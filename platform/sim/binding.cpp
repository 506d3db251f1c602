// The platform calls on the host: each forwards to the current simulated PC.
#include "platform/firmware.h"
#include "platform/pc.h"
#include "simulated_pc.h"

namespace pc {

// Each call looks up the simulated PC afresh and keeps no state here, so a newly installed machine
// takes effect at the next call, and a default one answers when none is installed.
void videoInterrupt(Registers& regs) { sim::SimulatedPc::current().interrupt(VideoInterruptNumber, regs); }
void memorySizeInterrupt(Registers& regs) { sim::SimulatedPc::current().interrupt(MemorySizeInterruptNumber, regs); }
void dosInterrupt(Registers& regs) { sim::SimulatedPc::current().interrupt(DosInterruptNumber, regs); }
bool systemInterrupt(Registers& regs) {
    // Only a refused wait reads as carry set; a function other than 86h is NotProvided and returns
    // false, with regs unchanged.
    return sim::SimulatedPc::current().interrupt(SystemServicesInterruptNumber, regs) == sim::Answer::Refused;
}

uint8_t inPort(uint16_t port) { return sim::SimulatedPc::current().inPort(port); }
void outPort(uint16_t port, uint8_t value) { sim::SimulatedPc::current().outPort(port, value); }

void countDownUnit() { sim::SimulatedPc::current().countDownUnit(); }

}  // namespace pc
