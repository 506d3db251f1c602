// One program's run on the processor: the session that owns the engine,
// the memory and the answers, and whose hooks Unicorn calls. Its work is
// kept in rooms of their own:
//   program_run.cpp         the run loop, the hooks' entries and the run's end
//   block_counting.cpp      counting blocks and stepped instructions, limits
//   segment_end.cpp         an instruction that runs across offset FFFFh
//   segment_end_data.cpp    a word or double word at a fixed offset across FFFFh
//   segment_end_stack.cpp   the stack across FFFFh while SP is odd
//   fault_place.cpp         where a fault, a trap or an access outside memory is
//   interrupt_dispatch.cpp  the program's interrupts, to DOS and the firmware
//   interrupt_vectors.cpp   int n through the vector table, the ROM's and DOS's escapes
//   hardware_interrupts.cpp the interrupt controller's requests, and hlt
//   flag_loops.cpp          a hook on each loope and loopne, for their flags
//   code_exits.cpp          where Unicorn must translate nothing, fetches that are no PC's
// Every hook catches whatever the simulated PC throws (a stop request, an
// allocation failure) and stops the processor: no C++ exception may cross
// Unicorn's C frames. It is thrown again once uc_emu_start has returned;
// the clock's limit instead ends the run here, with its place.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cpu/instruction_decoder.h"
#include "cpu/interrupt_dispatch.h"
#include "cpu/interrupt_frames.h"
#include "cpu/pc_memory.h"
#include "cpu/processor_exception.h"
#include "cpu/program_run.h"
#include "cpu/translated_blocks.h"
#include "cpu/unicorn_cpu.h"
#include "cpu/unicorn_escapes.h"
#include "platform/sim/run_stop.h"
#include "platform/sim/simulated_pc.h"

namespace dos {

namespace run_constants {
constexpr uint8_t DivideErrorVector = 0x00;
constexpr uint8_t InvalidOpcodeVector = 0x06;
constexpr uint8_t PageFaultVector = 0x0E;
constexpr uint32_t MaxInstructionBytes = 15;
constexpr uint8_t HaltOpcode = 0xF4;
// Instructions between looks at the clock and at stop requests.
constexpr uint64_t CheckInterval = 1u << 16;
// An interrupt may take long (int 21h function 09h writes up to 64 KiB),
// and so may a block decoded anew (code that rewrites itself is translated
// again each time): a few of them are enough for a look.
constexpr uint64_t InterruptsBetweenChecks = 8;
constexpr uint64_t InstructionsADecodeIsWorth = CheckInterval / 64;
// Instructions whose time is charged to the clock at once: 14.6 ms at the
// first PCs' pace.
constexpr uint64_t ChargeInterval = 1u << 12;
// Unicorn's code buffer is flushed once its translations take this much of
// it (cpu/unicorn_escapes.h): a quarter, so that no block, however large,
// can fill it meanwhile.
constexpr std::size_t FlushedPastBytes = TranslationBufferBytes / 4;
constexpr uint32_t SegmentBytes = 0x10000;
}  // namespace run_constants

std::string Hex(unsigned value, int digits);

class ProgramSession final : private StoreRestartListener {
public:
    ProgramSession(sim::SimulatedPc& pc, const ProgramImage& program, const RunSettings& settings);
    RunEnd run();

private:
    // The run loop (program_run.cpp).
    uc_err runToTheEnd();
    void restartAt(uint32_t linear);
    uint32_t segmentBase() const { return uint32_t{cs_} << 4; }
    uint32_t segmentEnd() const { return segmentBase() + run_constants::SegmentBytes; }
    template <typename Work>
    void guard(Work work);
    std::string place() const;
    uint16_t placeSegment() const;
    void end(int status, std::string problem, bool outputsKept = false);
    RunEnd fail(int status, std::string problem);

    // The hooks, as Unicorn calls them.
    static void OnInstruction(uc_engine*, uint64_t address, uint32_t size, void* self);
    static void OnBlock(uc_engine*, uint64_t address, uint32_t size, void* self);
    static void OnInterrupt(uc_engine*, uint32_t number, void* self);
    static bool OnInvalidMemory(uc_engine*, uc_mem_type type, uint64_t address, int, int64_t, void* self);
    static uint32_t OnIn(uc_engine*, uint32_t port, int size, void* self);
    static void OnOut(uc_engine*, uint32_t port, int size, uint32_t value, void* self);

    // Counting (block_counting.cpp).
    void block(uint64_t address, uint32_t size);
    [[gnu::noinline]] bool unusualBlock(uint32_t linear);
    void uncountFrom(uint32_t linear);
    [[gnu::noinline]] void lookAtTheTime();
    bool flushDue(uint32_t linear);
    [[gnu::noinline]] void steppedBlock(uint32_t linear, uint32_t size);
    [[gnu::noinline]] void keepEntryRegisters();
    [[gnu::noinline]] void stepFrom(uint32_t begin, uint32_t end);
    void instruction(uint64_t address, uint32_t unicornSize);
    uint64_t portInstruction();
    [[gnu::noinline]] void chargeTo(uint64_t count);
    void checkTime();
    void interruptAnswered();

    // The segment's end (segment_end.cpp).
    std::vector<uint8_t> wrappedInstruction(uint32_t linear) const;
    bool acrossSegmentEnd(uint32_t linear);
    void park();
    void unpark();
    void leaveSegmentEnd();
    void storeRestarts() override;

    // Data across the segment's end (segment_end_data.cpp).
    void wrapData(uint32_t linear, std::span<const uint8_t> bytes);
    void settleDataWrap() {
        if (dataWrap_.active) settleWrappedData();
    }
    void settleWrappedData();

    // The stack across the segment's end (segment_end_stack.cpp).
    [[gnu::noinline]] bool runsWhole(const TranslatedBlock& code, uint32_t linear, uint32_t size);
    bool stackRunsWhole(const TranslatedBlock& code);
    void readStackParity();
    void stackParityUnknown() { stackWatched_ = stack_watch::Unread; }

    // Places (fault_place.cpp).
    void placeInBlock(uint32_t ip);
    void exception(uint8_t vector, uint32_t ip);
    uint16_t lastIp() const { return static_cast<uint16_t>(lastInstruction_ - segmentBase()); }
    InterruptSource sourceOf(uint8_t vector, bool ipMovedPast) const;
    void invalidMemory(uc_mem_type type, uint64_t address);
    void placeAccess(uint32_t address, bool read);
    AddressRegisters addressRegisters() const;
    void startReplay();
    void replayDiverged();
    bool replayLeft(uint32_t linear);
    std::string bytesAtLast() const;

    // The program's interrupts (interrupt_dispatch.cpp).
    void interrupt(uint8_t number);

    // The vector table and the escapes (interrupt_vectors.cpp).
    std::optional<sim::Rom::Escape> escapeAt(uint16_t cs, uint16_t ip) const;
    void vectorOrEscape(uint8_t number, const InterruptState& state);
    void runEscape(sim::Rom::Work work, uint8_t number, const InterruptState& state, uint16_t cs, uint16_t ip);
    bool entersOwnService(uint8_t number, FarAddress handler);
    bool runService(uint8_t number, const InterruptState& state, bool inEntry);
    bool leavesInterruptLinesAlone(uint8_t number);
    void jumpTo(FarAddress to, bool viaRestart);
    FarAddress enterFrame(uint8_t vector, FarAddress back, uint32_t flags, uint32_t programPlace);
    void placeOutsideFirmware();

    // Hardware interrupts (hardware_interrupts.cpp).
    bool takeInterrupt(uint32_t linear) { return interruptsMayBePending_ && takePendingInterrupt(linear); }
    [[gnu::noinline]] bool takePendingInterrupt(uint32_t linear);
    void enterHardwareInterrupt(uint16_t returnIp, uint32_t flags);
    void halt(uint32_t linear);

    // Where Unicorn must translate nothing (code_exits.cpp).
    bool fetchedAhead(uint32_t linear);
    bool wrapsIpAtFetch();
    bool stopsBeforeRefused(const TranslatedBlock& code, uint32_t linear);
    bool atExit();
    void addExit(uint32_t linear, bool refused);
    void setExits();

    // loope and loopne (flag_loops.cpp).
    [[gnu::noinline]] bool flagLoopHooked(const TranslatedBlock& code, uint32_t linear);
    static void OnFlagLoop(uc_engine*, uint64_t, uint32_t, void*) {}

    sim::SimulatedPc& pc_;
    const RunSettings& settings_;
    const uint64_t instructionLimit_;  // the settings', read by every block
    UnicornCpu cpu_;
    PcMemory memory_;
    TranslatedBlocks blocks_;
    InterruptDispatch dispatch_;
    InterruptFrames frames_;
    // Per vector: whether its handler, as last seen, is its service's entry.
    struct ServiceEntry {
        uint32_t handler = 0;  // segment << 16 | offset
        bool known = false;
        bool service = false;
    };
    std::array<ServiceEntry, 256> serviceEntries_{};
    // Where the firmware's code was entered from the program's by an
    // interrupt, the innermost last: its frame, and the program's
    // instruction an end in the firmware is placed at.
    struct FirmwareEntry {
        uint16_t ss = 0, sp = 0;
        uint32_t programPlace = 0;  // linear
        uint16_t programCs = 0;
    };
    std::vector<FirmwareEntry> firmwareEntries_;
    // Whether a hardware interrupt may have been requested since the last look.
    bool interruptsMayBePending_ = true;
    // Where the instruction that ran last ends, if it holds hardware
    // interrupts off for the one there (sti, a load of SS).
    static constexpr uint32_t NoHoldOff = 0xFFFFFFFFu;
    uint32_t heldOffAt_ = NoHoldOff;
    std::chrono::steady_clock::time_point started_;
    uint64_t chargedMicroseconds_ = 0;  // the clock's time that the instructions took
    sim::InstructionCharge charge_;
    uint64_t instructions_ = 0;  // counted, the current block's whole
    uint64_t charged_ = 0;       // of those, the ones whose time is on the clock
    uint64_t nextCheck_ = run_constants::CheckInterval;
    uint64_t interrupts_ = 0;
    // The block running now and the instructions before it.
    const TranslatedBlock* current_ = nullptr;
    uint64_t blockStart_ = 0;
    std::size_t nextPort_ = 0;
    uint16_t cs_ = PcMemory::ProgramSegment;
    bool csMoved_ = false;  // the block before may have changed CS
    // The loope and loopne instructions that have a hook, by linear address.
    std::vector<std::pair<uint32_t, uc_hook>> flagLoops_;
    // The range that runs an instruction at a time.
    std::optional<uc_hook> stepHook_;
    uint32_t stepBegin_ = 0, stepEnd_ = 0;
    bool stepping_ = false;
    bool restart_ = false;
    uint32_t restartIp_ = 0;
    // The instruction that runs across the segment's end, while it runs.
    struct Straddle {
        bool active = false;
        bool parked = false;  // the segment's first bytes stand past its end
        uint32_t at = 0;      // the instruction, linear
        uint32_t after = 0;   // the segment's end, linear
        uint32_t bytes = 0;   // the instruction's bytes past it
        std::array<uint8_t, run_constants::MaxInstructionBytes> hidden{};  // the next segment's, while parked
        // The segment's first bytes as the instruction began: a store of its
        // own there (a far call's push) comes after the PC fetched them.
        std::array<uint8_t, run_constants::MaxInstructionBytes> head{};
        bool headKept = false;
    } straddle_;
    // The operand that runs across its segment's end, while its instruction
    // runs: `count` bytes of the segment's start at `first` stand at `past`.
    struct DataWrap {
        bool active = false;
        uint32_t at = 0;  // the instruction, linear
        uint32_t first = 0, past = 0, count = 0;
        std::array<uint8_t, 16> hidden{}, parked{};
    } dataWrap_;
    // SP's parity: read again at the next block that uses the stack once
    // a block that may change it has begun or a range ran an instruction
    // at a time (stackWatched_ is then every bit). While SP is odd, the
    // blocks that use the stack run an instruction at a time
    // (stackWatched_ holds UsesStack). Interrupt frames and the answers
    // move SP by whole words.
    bool stackOdd_ = false;
    uint8_t stackWatched_ = stack_watch::Unread;
    // QEMU gave up the block that ran last for a store into its own code,
    // to run the storing instruction again alone (cpu/unicorn_escapes.h).
    bool restarted_ = false;
    bool restartedStepped_ = false;  // an instruction counted on its own, not a block
    uint32_t lastStepped_ = 0;  // the last instruction counted an instruction at a time
    bool flush_ = false;        // between runs
    bool flushWanted_ = false;  // before the next block or instruction
    ListeningToStoreRestarts listening_{this};
    // The registers a block that replays its faults began with, and what
    // its in instructions read (cpu/translated_blocks.h).
    static constexpr std::array<uc_x86_reg, 14> EntryRegisters = {
        UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI,
        UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP, UC_X86_REG_ES,  UC_X86_REG_SS,
        UC_X86_REG_DS,  UC_X86_REG_FS,  UC_X86_REG_GS,  UC_X86_REG_EFLAGS};
    std::array<uint32_t, EntryRegisters.size()> blockEntry_{};
    std::vector<uint32_t> portReads_;
    std::size_t portsReplayed_ = 0;
    // A read or write outside memory that its block, run again an
    // instruction at a time, places: where the registers alone put it, if
    // the run again goes otherwise.
    struct Replay {
        bool requested = false, active = false, write = false;
        uint32_t address = 0, begin = 0, end = 0;
        uint64_t count = 0;  // counted with the block's last instruction
        uint32_t fallbackPlace = 0;
        uint64_t fallbackCount = 0;
        std::string message;
    } replay_;
    // The addresses Unicorn translates nothing from, and what is there:
    // code it read ahead from where no memory is (as it translated a block
    // before any of it ran), or an instruction it cannot translate.
    struct CodeExit {
        uint32_t linear = 0;
        bool refused = false;
    };
    std::vector<CodeExit> exits_;
    std::vector<CodeExit>::iterator exitAt(uint32_t linear);
    bool runAgain_ = false;  // from where it stopped, with the exits as they now are
    uint32_t lastInstruction_ = 0;
    std::optional<uint16_t> placeCs_;  // see placeSegment()
    std::optional<RunEnd> end_;
    std::exception_ptr pending_;
};

template <typename Work>
inline void ProgramSession::guard(Work work) {
    if (pending_ || end_ || replay_.requested) return;
    try {
        work(*this);
    } catch (const sim::ClockLimitReached& limit) {
        end(ClockLimit, limit.what(), true);
    } catch (...) {
        pending_ = std::current_exception();
        cpu_.stop();
    }
}

}  // namespace dos
