// The 8259's requests, priorities and commands.
#include "platform/sim/devices/interrupt_controller.h"

namespace sim {

namespace {

constexpr uint8_t Icw1Bit = 0x10;        // on the command port: initialisation begins
constexpr uint8_t Icw1NeedsIcw4 = 0x01;
constexpr uint8_t Icw1Single = 0x02;
constexpr uint8_t Ocw3Bit = 0x08;        // on the command port, with bit 4 clear: OCW3, else OCW2
constexpr uint8_t Ocw3ReadRegister = 0x02;
constexpr uint8_t Ocw3ReadInService = 0x01;
constexpr uint8_t Ocw2EndOfInterrupt = 0x20;
constexpr uint8_t Ocw2Specific = 0x40;
constexpr uint8_t Ocw2LevelBits = 0x07;

// Both controllers share this test: 20h and A0h are even, 21h and A1h odd.
constexpr bool IsCommandPort(uint16_t port) { return (port & 1) == 0; }

}  // namespace

std::optional<uint8_t> InterruptController::highestPending() const {
    // A masked request stays in requested_, so it becomes ready as soon as its mask bit is
    // cleared.
    const uint8_t ready = requested_ & static_cast<uint8_t>(~mask_);
    for (uint8_t line = 0; line < 8; ++line) {
        if (inService_ & Bit(line)) return std::nullopt;  // it and all below wait
        if (ready & Bit(line)) return line;
    }
    return std::nullopt;
}

std::optional<uint8_t> InterruptController::pendingVector() const {
    const auto line = highestPending();
    if (!line) return std::nullopt;
    return static_cast<uint8_t>(vectorBase_ + *line);
}

uint8_t InterruptController::acknowledge() {
    const uint8_t line = highestPending().value_or(7);  // a spurious interrupt comes as line 7
    // Cleared on taking, so a raise during service is remembered as a new request and waits for
    // the end of interrupt.
    requested_ &= static_cast<uint8_t>(~Bit(line));
    inService_ |= Bit(line);
    return static_cast<uint8_t>(vectorBase_ + line);
}

void InterruptController::writePort(uint16_t port, uint8_t value) {
    if (IsCommandPort(port)) {
        command(value);
        return;
    }
    // What a data port byte means depends on how far initialisation has come: 2 to 4 name the word
    // expected, and 0 makes it the mask.
    switch (initialisationWord_) {
        case 2:
            vectorBase_ = static_cast<uint8_t>(value & 0xF8);
            // A single controller gets no third word. After ICW1 11h the words run 2, 3, 4; after
            // 13h they run 2, 4.
            initialisationWord_ = single_ ? (expectsIcw4_ ? 4 : 0) : 3;
            return;
        case 3: initialisationWord_ = expectsIcw4_ ? 4 : 0; return;
        case 4: initialisationWord_ = 0; return;
        default: mask_ = value; return;
    }
}

void InterruptController::command(uint8_t value) {
    // Tested first, because bit 3 may also be set in ICW1 and would otherwise make it look like
    // OCW3.
    if (value & Icw1Bit) {
        // Initialisation clears the mask and every request in service.
        initialisationWord_ = 2;
        expectsIcw4_ = (value & Icw1NeedsIcw4) != 0;
        single_ = (value & Icw1Single) != 0;
        mask_ = 0;
        inService_ = 0;
        readInService_ = false;
        return;
    }
    if (value & Ocw3Bit) {
        // 0Bh selects the lines in service and 0Ah the requests; without bit 1 the earlier choice
        // stands.
        if (value & Ocw3ReadRegister) readInService_ = (value & Ocw3ReadInService) != 0;
        return;
    }
    if (value & Ocw2EndOfInterrupt) {
        endOfInterrupt(value & Ocw2Specific ? std::optional<uint8_t>(value & Ocw2LevelBits) : std::nullopt);
    }
}

// A non-specific end ends the line of highest priority in service.
void InterruptController::endOfInterrupt(std::optional<uint8_t> line) {
    if (line) {
        inService_ &= static_cast<uint8_t>(~Bit(*line));
        return;
    }
    for (uint8_t level = 0; level < 8; ++level) {
        if (inService_ & Bit(level)) {
            inService_ &= static_cast<uint8_t>(~Bit(level));
            return;
        }
    }
}

std::optional<uint8_t> InterruptController::highestInService() const {
    for (uint8_t level = 0; level < 8; ++level) {
        if (inService_ & Bit(level)) return level;
    }
    return std::nullopt;
}

uint8_t InterruptController::readPort(uint16_t port) const {
    if (!IsCommandPort(port)) return mask_;
    return readInService_ ? inService_ : requested_;
}

}  // namespace sim
