// The processor's exceptions in words, told apart from the program's own
// interrupt instructions: Unicorn hands both to one hook with one number
// (a general protection fault and int 0Dh are both 13). An interrupt
// instruction leaves IP past itself; a fault leaves IP on the instruction
// that caused it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dos {

enum class InterruptSource {
    IntN,       // int N (CD N)
    Int3,       // the breakpoint instruction (CC)
    Into,       // into (CE), with the overflow flag set
    Int1,       // int1 (F1)
    Processor,  // an exception the processor raised
};

// What raised interrupt `vector`, from the bytes of the instruction that
// ran last (from its first byte, as many as the PC's memory holds) and
// whether IP has moved past that instruction's start.
InterruptSource SourceOf(uint8_t vector, std::span<const uint8_t> instruction, bool ipMovedPast);

// A far call or jump through a register (FF /3 or /5 with a register
// operand), which a 386 refuses as an invalid opcode. Unicorn 2.0.1
// translates it from an address left over by the instruction before, when
// there is one, and runs it as a far transfer through that memory; when
// there is none it gives up translating (cpu/unicorn_escapes.h).
bool IsFarTransferThroughRegister(std::span<const uint8_t> instruction);

// A move into a debug register (0F 23), which arms a breakpoint: Unicorn
// 2.0.1 crashes in the code it then translates, so the simulated PC does
// not run it.
bool IsDebugRegisterWrite(std::span<const uint8_t> instruction);

// rdtsc (0F 31), which a 386 refuses as an invalid opcode; Unicorn would
// read the host's own counter, another on every run.
bool IsTimeStampRead(std::span<const uint8_t> instruction);

// sti or a load of SS (mov ss, pop ss), after which the processor takes
// no hardware interrupt until the next instruction has run (so that
// `sti; hlt` waits for the interrupt, and a stack switch is not split).
bool HoldsOffInterrupts(std::span<const uint8_t> instruction);

// "int3 (the breakpoint instruction)" and the like; nothing for int N.
std::string OneByteInterruptName(InterruptSource source);

// "general protection fault (exception 13)", "page fault (exception 14)";
// "processor exception 22" for a number without a name.
std::string ExceptionName(uint8_t vector);

// Whether the exception leaves IP on the instruction that raised it, so
// that its bytes say what the program did (a page fault may be the fetch
// of the instruction itself: its address says more).
bool LeavesIpOnTheInstruction(uint8_t vector);

}  // namespace dos
