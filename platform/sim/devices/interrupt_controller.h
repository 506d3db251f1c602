// An 8259 programmable interrupt controller of the AT: eight interrupt
// lines, a mask (port 21h, A1h), end of interrupt and the initialisation
// words (port 20h, A0h). A line's request is remembered on its rising edge
// until the processor takes it; the lowest line number has the highest
// priority, and a line in service holds back itself and every line below it
// in priority. The first controller's line 2 is the second's output
// (IRQ 8 to 15): the simulated PC joins the two (hardware_interrupts.cpp).
#pragma once

#include <cstdint>
#include <optional>

namespace sim {

class InterruptController {
public:
    static constexpr uint16_t CommandPort = 0x20;
    static constexpr uint16_t DataPort = 0x21;
    static constexpr uint16_t SecondCommandPort = 0xA0;
    static constexpr uint16_t SecondDataPort = 0xA1;
    static constexpr uint8_t NonSpecificEndOfInterrupt = 0x20;
    // The vectors of lines 0 to 7 (IRQ 8 to 15 on the second controller) as
    // the PC's firmware programs them.
    static constexpr uint8_t FirmwareVectorBase = 0x08;
    static constexpr uint8_t SecondFirmwareVectorBase = 0x70;
    static constexpr uint8_t TimerLine = 0;
    static constexpr uint8_t KeyboardLine = 1;
    static constexpr uint8_t CascadeLine = 2;
    // The masks the AT's firmware leaves: the timer, the keyboard, the
    // cascade and the diskette open on the first; IRQ 9 (the old IRQ 2), 13
    // (the coprocessor) and 14 (the fixed disk) on the second, the real-time
    // clock's IRQ 8 masked.
    static constexpr uint8_t FirmwareMask = 0xB8;
    static constexpr uint8_t SecondFirmwareMask = 0x9D;

    enum class Role { First, Second };
    explicit InterruptController(Role role = Role::First)
        : mask_(role == Role::First ? FirmwareMask : SecondFirmwareMask),
          vectorBase_(role == Role::First ? FirmwareVectorBase : SecondFirmwareVectorBase) {}

    void raise(uint8_t line) { requested_ |= Bit(line); }
    // The vector the processor would take now, if its interrupt flag is set.
    std::optional<uint8_t> pendingVector() const;
    // The processor takes the pending interrupt: its line goes in service.
    uint8_t acknowledge();
    uint8_t vectorOf(uint8_t line) const { return static_cast<uint8_t>(vectorBase_ + (line & 7)); }

    // Either controller's ports: the even one takes commands, the odd one
    // the mask and the initialisation words.
    void writePort(uint16_t port, uint8_t value);
    uint8_t readPort(uint16_t port) const;
    // A non-specific end of interrupt, as port 20h (A0h) takes it.
    void endOfInterrupt() { endOfInterrupt(std::nullopt); }

    // The line of highest priority in service, if any.
    std::optional<uint8_t> highestInService() const;

    uint8_t mask() const { return mask_; }
    uint8_t inService() const { return inService_; }
    uint8_t requested() const { return requested_; }
    // Whether a line's request would ever reach the processor.
    bool unmasked(uint8_t line) const { return (mask_ & Bit(line)) == 0; }
    // Whether a new request of the line would reach it now: not masked, and
    // no line of its priority or higher in service.
    bool wouldTake(uint8_t line) const {
        return unmasked(line) && (inService_ & static_cast<uint8_t>((Bit(line) << 1) - 1)) == 0;
    }

private:
    static constexpr uint8_t Bit(uint8_t line) { return static_cast<uint8_t>(1u << (line & 7)); }
    std::optional<uint8_t> highestPending() const;
    void command(uint8_t value);
    void endOfInterrupt(std::optional<uint8_t> line);

    uint8_t requested_ = 0;
    uint8_t inService_ = 0;
    uint8_t mask_;
    uint8_t vectorBase_;
    bool readInService_ = false;  // OCW3: port 20h reads ISR instead of IRR
    // Initialisation: the words still expected after ICW1.
    int initialisationWord_ = 0;
    bool expectsIcw4_ = false;
    bool single_ = true;
};

}  // namespace sim
