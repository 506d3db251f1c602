// As much DOS as small programs and C run-time start-up code ask for, in
// front of the simulated PC: character and string output, writes to
// standard output and standard error, the ends of a program (int 20h,
// int 21h functions 00h and 4Ch), the drive, the version, the vectors, the
// date and time, the state of the standard handles and the memory blocks;
// the console's input, with Ctrl-C and Ctrl-Break (DOS's int 1Bh handler
// sets a flag in DOS's segment, which the console reads as a Ctrl-C).
// Function 02h is the simulated PC's own; every other int 21h function goes
// there too, and is not provided: files and disks are not here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "cpu/dos_calendar.h"
#include "cpu/memory_blocks.h"
#include "cpu/pc_memory.h"
#include "platform/sim/simulated_pc.h"

namespace dos {

struct DosAnswer {
    enum class Kind {
        Returned,  // back to the program, with the carry flag given
        Ended,     // the program ended with status
        Failed,    // the run ends with status and problem
        NotDos,    // for the simulated PC to answer
        Waits,     // for a key: called again, with the same registers, after the next interrupt
        Breaks,    // Ctrl-C: the program's int 23h handler is called, then the function again
    };
    Kind kind = Kind::NotDos;
    bool carry = false;
    std::optional<bool> zero;  // the zero flag, for the functions that give one
    int status = 0;
    std::string problem;
};

// The segment registers a DOS function reads (DS, ES) and may set (ES).
struct DosSegments {
    uint16_t ds = 0;
    uint16_t es = 0;
};

// Where the run's DOS clock starts; by default DOS's own first day.
struct DosClockStart {
    Date date{1980, 1, 1};
    TimeOfDay time{0, 0, 0, 0};
};

class MinimalDos {
public:
    MinimalDos(sim::SimulatedPc& pc, PcMemory& memory, DosClockStart start = {});

    DosAnswer terminate();                                  // int 20h
    DosAnswer call(pc::Registers& regs, DosSegments& segments);  // int 21h

private:
    DosAnswer stringOutput(pc::Registers& regs, uint16_t dataSegment);
    DosAnswer write(pc::Registers& regs, uint16_t dataSegment);
    DosAnswer drive(pc::Registers& regs);
    DosAnswer version(pc::Registers& regs);
    DosAnswer breakState(pc::Registers& regs);
    DosAnswer vector(pc::Registers& regs, DosSegments& segments);
    DosAnswer calendar(pc::Registers& regs);
    DosAnswer deviceControl(pc::Registers& regs);
    DosAnswer memory(pc::Registers& regs, DosSegments& segments);
    DosAnswer keyboard(pc::Registers& regs, DosSegments& segments);
    DosAnswer lineInput(pc::Registers& regs, uint16_t dataSegment);
    DosAnswer breakOut();
    DosAnswer answered(const pc::Registers& in, const pc::Registers& out, bool carry = false);
    DosAnswer failed(const pc::Registers& in, pc::Registers& regs, uint16_t error);

    // A character from the keyboard, as DOS's console reads it (an extended
    // key as 0, then its scan code): Done with it, Waits while none is
    // there, WaitsForever when none can come.
    struct KeyRead {
        sim::Answer answer;
        uint8_t character = 0;
    };
    KeyRead readKey();
    bool keyWaiting();
    void flushKeys();
    // Ctrl-C between the functions: whether DOS looks for it before
    // function, whether one waits, and taking it.
    bool checksBreakBefore(uint8_t function) const;
    bool breakWaits();
    void takeBreak();
    void dropKey();  // the key at the buffer's head
    uint8_t& breakFlag();  // DOS's, which its int 1Bh handler sets
    DosAnswer noKeyToCome(uint8_t function) const;

    // Ticks since midnight and days since 1980 as the DOS clock has them now.
    uint32_t ticksNow() const;
    uint16_t daysNow() const;

    sim::SimulatedPc& pc_;
    PcMemory& memory_;
    MemoryBlocks blocks_;
    // The DOS clock is the virtual clock's ticks counted from a start that
    // the program may move by setting the date or the time.
    int64_t tickOffset_;
    bool breakChecking_ = false;
    std::optional<uint8_t> pendingScanCode_;  // of an extended key whose 0 was read
    // A call that waits is made again after each interrupt: what it has done
    // so far stays here. 0Ah's line, and whether 0Ch has flushed.
    std::string line_;
    bool flushed_ = false;
    std::array<uint8_t, 4> breakVector_{};  // int 23h's vector as the run began
};

}  // namespace dos
