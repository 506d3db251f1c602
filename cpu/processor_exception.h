// The processor's exceptions in words, told apart from the program's own
// interrupt instructions: Unicorn hands both to one hook with one number
// (a general protection fault and int 0Dh are both 13). An interrupt
// instruction leaves IP past itself; a fault leaves IP on the instruction
// that caused it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
InterruptSource SourceOf(uint8_t vector, const std::vector<uint8_t>& instruction, bool ipMovedPast);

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
