// The oracle's run of one program (stepped_run.h), kept in rooms of their
// own as the processor's is, but sharing none of its counting or placing:
//   stepped_run.cpp         the run loop, each instruction as it begins, the
//                           instruction across offset FFFFh, the run's end
//   stepped_interrupts.cpp  int n through the vector table, the ROM's and
//                           DOS's escapes, the hardware interrupts, hlt, and
//                           where an end inside the firmware is placed
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "cpu/instruction_decoder.h"
#include "cpu/interrupt_dispatch.h"
#include "cpu/interrupt_frames.h"
#include "cpu/pc_memory.h"
#include "cpu/unicorn_cpu.h"
#include "fuzz/dos_program/oracle/stepped_run.h"
#include "platform/sim/instruction_time.h"
#include "platform/sim/run_stop.h"

namespace oracle {

constexpr uint32_t LongestInstruction = 15;
constexpr uint32_t SegmentBytes = 0x10000;

std::string Hex(unsigned value, int digits);

// Everything an instruction may depend on: the same at two hooks of one
// address means the instruction did not run between them.
constexpr std::array<uc_x86_reg, 15> StateRegisters = {
    UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI,
    UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP, UC_X86_REG_ES,  UC_X86_REG_CS,
    UC_X86_REG_SS,  UC_X86_REG_DS,  UC_X86_REG_FS,  UC_X86_REG_GS,  UC_X86_REG_EFLAGS};
using State = std::array<uint32_t, StateRegisters.size()>;

class Stepper {
public:
    Stepper(sim::SimulatedPc& pc, const dos::ComImage& image, const dos::RunSettings& settings, std::FILE* steps);
    SteppedEnd run();

private:
    // Unicorn's hooks.
    static void OnCode(uc_engine*, uint64_t address, uint32_t, void* self);
    static void OnInterrupt(uc_engine*, uint32_t number, void* self);
    static bool OnInvalid(uc_engine*, uc_mem_type type, uint64_t address, int, int64_t, void* self);
    static uint32_t OnIn(uc_engine*, uint32_t port, int size, void* self);
    static void OnOut(uc_engine*, uint32_t port, int size, uint32_t value, void* self);
    static void OnParkedWrite(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* self);
    template <typename Work>
    void guard(Work work);

    // Each instruction (stepped_run.cpp).
    void code(uint32_t linear);
    void restartAt(uint16_t ip);
    std::vector<uint8_t> ownBytes(uint32_t linear) const;
    std::string bytesAt(uint32_t linear) const;
    void park(uint32_t linear, uint32_t base, uint32_t length, const std::vector<uint8_t>& bytes, const State& state);
    void finishStraddle();
    static bool reachesOn(const dos::DecodedInstruction& decoded, const dos::WrappingOperand& operand,
                          const std::vector<uint8_t>& bytes);
    void wrapData(uint32_t linear, uint32_t length, uint16_t ip, const dos::WrappingOperand& operand);
    void settleWrappedData();
    void invalid(uc_mem_type type, uint32_t address);
    void chargeTo(uint64_t count);
    std::string place(uint32_t linear) const;
    void end(int status, std::string problem, bool outputsKept = false);
    void cannotFollow(std::string why);
    void showStep(const State& state, uint32_t offset, const std::vector<uint8_t>& bytes) const;

    // Interrupts (stepped_interrupts.cpp).
    void interrupt(uint8_t number);
    void intN(uint8_t number, const dos::InterruptState& state);
    std::optional<sim::Rom::Escape> escapeAt(uint16_t cs, uint16_t ip) const;
    void escape(const sim::Rom::Escape& escape, const dos::InterruptState& state, uint16_t cs, uint16_t ip);
    bool service(uint8_t number, const dos::InterruptState& state);
    void enter(uint8_t vector, dos::FarAddress back, uint32_t flags, uint32_t programPlace);
    void goTo(dos::FarAddress to);
    bool hardwareInterrupt(uint32_t linear, uint16_t offset, uint32_t flags);
    void halt(uint16_t offset, uint32_t flags);
    void placeInTheProgram();
    void afterHostWrites();

    sim::SimulatedPc& pc_;
    const dos::RunSettings& settings_;
    dos::UnicornCpu cpu_;
    dos::PcMemory memory_;
    dos::InterruptDispatch dispatch_;
    dos::InterruptFrames frames_;
    sim::InstructionCharge charge_;
    uint64_t count_ = 0, charged_ = 0;
    uint32_t last_ = 0;
    std::optional<uint32_t> previousAt_;
    bool ranAgain_ = false;
    State previous_{};
    bool restart_ = false, flush_ = false;
    uint16_t restartIp_ = 0;
    // Where Unicorn read code ahead from where no memory is (invalid()):
    // it translates nothing from there until the program runs code there.
    std::optional<uint32_t> readAheadAt_;
    bool readAheadAgain_ = false;
    bool ipWrapped_ = false;  // to restartIp_, at a fetch past FFFFh
    // The instruction just counted holds off hardware interrupts until the
    // next one has run (sti with IF clear, a load of SS).
    bool shadow_ = false;
    // Where the firmware was entered from the program by an interrupt, the
    // innermost last: the interrupt's frame and the program's instruction.
    struct FirmwareEntry {
        uint16_t ss = 0, sp = 0;
        uint32_t programPlace = 0;  // linear
        uint16_t programCs = 0;
    };
    std::vector<FirmwareEntry> entries_;
    std::optional<uint16_t> placeCs_;
    // The instruction across the segment's end.
    bool parked_ = false, straddleRan_ = false;
    std::optional<uint32_t> parkedAt_;
    uint32_t after_ = 0, parkedCount_ = 0;
    std::array<uint8_t, LongestInstruction> saved_{};
    std::array<bool, LongestInstruction> written_{};
    uc_hook writeHook_ = 0;
    // The word across its segment's end, while its instruction runs: the
    // segment's first bytes (`parked`) stand past its end, and what the
    // instruction changes there is the segment's.
    struct WrappedData {
        bool active = false;
        uint32_t at = 0;      // the instruction, linear
        uint32_t base = 0;    // its segment's, linear
        uint32_t count = 0;   // its bytes past the end
        std::array<uint8_t, 16> saved{}, parked{};  // the next segment's there, and the segment's
    } wrapped_;
    SteppedEnd result_;
    std::FILE* steps_;
    bool ended_ = false;
    std::exception_ptr pending_;
};

template <typename Work>
void Stepper::guard(Work work) {
    if (pending_ || ended_) return;
    try {
        work(*this);
    } catch (const sim::ClockLimitReached& limit) {
        end(dos::ClockLimit, limit.what(), true);
    } catch (...) {
        pending_ = std::current_exception();
        cpu_.stop();
    }
}

}  // namespace oracle
