// The firmware's ROM at F000:0000, as a processor in front of the simulated
// PC runs it: an entry for every interrupt vector, and in each entry an
// escape, an `int n` at a place the ROM names, which the processor hands to
// the simulated PC instead of taking it through the vector table. What
// follows an escape is ordinary code: the timer's handler calls int 1Ch
// through the table, the keyboard's services halt until the next interrupt
// while no key is there.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace sim {

class Rom {
public:
    static constexpr uint16_t Segment = 0xF000;
    static constexpr uint32_t Address = 0xF0000;
    static constexpr uint32_t Bytes = 0x10000;
    // Where int 15h function C0h points (ES:BX), at the IBM PC/AT's offset:
    // the system configuration table.
    static constexpr uint16_t ConfigurationTableOffset = 0xE6F5;

    enum class Work : uint8_t {
        Service,         // the firmware service of the vector (SimulatedPc::interrupt)
        TimerTick,       // int 08h: count the tick in the data area
        EndOfInterrupt,  // int 08h after int 1Ch, int 70h-77h: end the interrupt in service
        Keystroke,       // int 09h: take the scan code, store the key, end the interrupt (but for Ctrl-Break)
        BreakKeyStored,  // int 09h after int 1Bh: store Ctrl-Break's key, 0000h, end the interrupt
    };
    struct Escape {
        Work work = Work::Service;
        uint8_t vector = 0;
    };

    Rom();

    std::span<uint8_t, Bytes> bytes() { return bytes_; }
    std::span<const uint8_t, Bytes> bytes() const { return bytes_; }
    // The offset in segment F000h that the vector table gives for vector.
    uint16_t entry(uint8_t vector) const { return entries_[vector]; }
    // The escape whose `int n` ends just before offset (where IP stands
    // once the processor has taken it), if there is one.
    std::optional<Escape> escapeEndingAt(uint16_t offset) const;
    // Where a service that has to wait goes on: the `hlt` after its escape
    // (the keyboard's read, int 16h), from where it calls the service again.
    std::optional<uint16_t> waitAfter(uint16_t escapeEnd) const;
    // Where int 09h goes on for Ctrl-Break: the `int 1Bh` after the iret
    // that follows its escape.
    std::optional<uint16_t> breakPathAfter(uint16_t escapeEnd) const;

private:
    uint16_t put(std::initializer_list<uint8_t> code);
    void escape(Work work, uint8_t vector);

    std::array<uint8_t, Bytes> bytes_{};
    std::array<uint16_t, 256> entries_{};
    uint16_t next_ = 0;
    // Each escape with the offset where it ends, in the order of offsets.
    std::vector<std::pair<uint16_t, Escape>> escapes_;
    uint16_t keyboardWait_ = 0;
    uint16_t breakPath_ = 0;
};

}  // namespace sim
