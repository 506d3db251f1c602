// The program's interrupt instructions and ports, answered by the minimal
// DOS and the simulated PC: the registers a call finds, its answer, and
// what goes back into the processor (under the strict firmware, scrambled
// but for the call's outputs).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "cpu/minimal_dos.h"
#include "cpu/pc_memory.h"
#include "cpu/program_run.h"
#include "cpu/strict_firmware.h"
#include "cpu/unicorn_cpu.h"
#include "platform/sim/simulated_pc.h"

namespace dos {

// What an interrupt finds: IP, the registers that carry a call's arguments
// and the flags, read in one call.
struct InterruptState {
    uint32_t ip = 0;
    pc::Registers regs;
    uint32_t flags = 0;
};

// How an answered call ends the run: the program ended (an empty problem)
// or the run must end.
struct CallEnd {
    int status = 0;
    std::string problem;
};

class InterruptDispatch {
public:
    InterruptDispatch(sim::SimulatedPc& pc, UnicornCpu& cpu, PcMemory& memory, const RunSettings& settings);

    InterruptState state();
    // The program's int `number`: answered, with the registers written back
    // for the program to go on, or the end of the run.
    std::optional<CallEnd> call(uint8_t number, const InterruptState& state);
    // "int 15h function 86h (AH) is not provided ...", from AH as it is now.
    std::string notProvided(uint8_t number) const;
    // Whether the last call must wait (the simulated PC's Answer::Waits):
    // it changed nothing, and is made again after the next interrupt.
    bool waits() const { return waits_; }
    // Whether the last call read Ctrl-C, for the program's int 23h handler.
    bool breaks() const { return breaks_; }

    uint32_t in(uint32_t port, int size);
    void out(uint32_t port, int size, uint32_t value);

private:
    // DOS reads DS and ES, and may set ES.
    DosAnswer dosCall(pc::Registers& regs);
    sim::CallExtras extras(uint8_t number, uint8_t function) const;
    std::string waitsForever(uint8_t number) const;
    void setRegisters(const InterruptState& before, const pc::Registers& regs, bool carry,
                      std::optional<bool> zero);

    sim::SimulatedPc& pc_;
    UnicornCpu& cpu_;
    RegisterBatch<6> interruptRegisters_{{UC_X86_REG_IP, UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX,
                                          UC_X86_REG_EFLAGS}};
    MinimalDos dos_;
    StrictFirmware strict_;
    bool strictFirmware_;
    bool waits_ = false;
    bool breaks_ = false;
};

}  // namespace dos
