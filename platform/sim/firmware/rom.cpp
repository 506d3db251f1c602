// The ROM's code, byte by byte.
#include "platform/sim/firmware/rom.h"

#include <algorithm>

namespace sim {

namespace {

constexpr uint8_t Int = 0xCD;
constexpr uint8_t Iret = 0xCF;
constexpr uint8_t Sti = 0xFB;
constexpr uint8_t Hlt = 0xF4;
constexpr uint8_t JmpShort = 0xEB;

constexpr uint8_t TimerVector = 0x08;
constexpr uint8_t KeyboardVector = 0x09;
constexpr uint8_t UserTimerVector = 0x1C;
constexpr uint8_t BreakVector = 0x1B;
constexpr uint8_t KeyboardServicesVector = 0x16;
// IRQ 8 to 15, from the second interrupt controller. IRQ 9 is the PC's old
// IRQ 2, wired to the bus's same pin: its handler goes on to int 0Ah.
constexpr uint8_t FirstSecondControllerVector = 0x70;
constexpr uint8_t LastSecondControllerVector = 0x77;
constexpr uint8_t RedirectedVector = 0x71;
constexpr uint8_t OldIrq2Vector = 0x0A;

// Vectors whose handler is a bare iret, as the PC's firmware leaves them
// for programs to take: the other interrupt lines, Ctrl-Break, the user's
// timer tick.
bool ReturnsAtOnce(uint8_t vector) {
    return (vector >= 0x0A && vector <= 0x0F) || vector == BreakVector || vector == UserTimerVector;
}

// The date and the model byte of an IBM PC/AT's ROM, which programs read
// to tell the machine.
constexpr uint16_t DateOffset = 0xFFF5;
constexpr char Date[] = "01/10/84";
constexpr uint16_t ModelOffset = 0xFFFE;
constexpr uint8_t AtModel = 0xFC;
// The configuration table: its length (8, a word), then the model, the
// submodel and the revision of the AT of 06/10/85, and the first feature
// byte: a second interrupt controller (bit 6); no real-time clock that
// programs can reach (bit 5), and int 09h calls no int 15h 4Fh (bit 4).
constexpr uint8_t ConfigurationTable[] = {0x08, 0x00, AtModel, 0x00, 0x01, 0x40, 0x00, 0x00, 0x00, 0x00};

}  // namespace

Rom::Rom() {
    for (unsigned vector = 0; vector < 256; ++vector) {
        const auto n = static_cast<uint8_t>(vector);
        entries_[n] = next_;
        if (n == TimerVector) {
            escape(Work::TimerTick, n);
            put({Int, UserTimerVector});
            escape(Work::EndOfInterrupt, n);
            put({Iret});
        } else if (n == KeyboardVector) {
            // escape; iret; and for Ctrl-Break: int 1Bh; escape; iret
            escape(Work::Keystroke, n);
            put({Iret});
            breakPath_ = put({Int, BreakVector});
            escape(Work::BreakKeyStored, n);
            put({Iret});
        } else if (n == KeyboardServicesVector) {
            // sti; escape; iret; hlt; jmp back to the sti
            put({Sti});
            escape(Work::Service, n);
            put({Iret});
            keyboardWait_ = put({Hlt});
            put({JmpShort, static_cast<uint8_t>(-7)});
        } else if (n >= FirstSecondControllerVector && n <= LastSecondControllerVector) {
            // The interrupt ends on both controllers (the real-time clock's,
            // int 70h, is masked: its clock is not simulated).
            escape(Work::EndOfInterrupt, n);
            if (n == RedirectedVector) put({Int, OldIrq2Vector});
            put({Iret});
        } else if (ReturnsAtOnce(n)) {
            put({Iret});
        } else {
            escape(Work::Service, n);
            put({Iret});
        }
    }
    std::copy_n(Date, sizeof Date - 1, bytes_.begin() + DateOffset);
    bytes_[ModelOffset] = AtModel;
    std::copy(std::begin(ConfigurationTable), std::end(ConfigurationTable), bytes_.begin() + ConfigurationTableOffset);
}

uint16_t Rom::put(std::initializer_list<uint8_t> code) {
    const uint16_t at = next_;
    std::copy(code.begin(), code.end(), bytes_.begin() + at);
    next_ = static_cast<uint16_t>(next_ + code.size());
    return at;
}

void Rom::escape(Work work, uint8_t vector) {
    put({Int, vector});
    escapes_.emplace_back(next_, Escape{work, vector});
}

std::optional<Rom::Escape> Rom::escapeEndingAt(uint16_t offset) const {
    const auto found = std::lower_bound(escapes_.begin(), escapes_.end(), offset,
                                        [](const auto& escape, uint16_t at) { return escape.first < at; });
    if (found == escapes_.end() || found->first != offset) return std::nullopt;
    return found->second;
}

std::optional<uint16_t> Rom::waitAfter(uint16_t escapeEnd) const {
    if (escapeEnd + 1 == keyboardWait_) return keyboardWait_;
    return std::nullopt;
}

std::optional<uint16_t> Rom::breakPathAfter(uint16_t escapeEnd) const {
    if (escapeEnd + 1 == breakPath_) return breakPath_;
    return std::nullopt;
}

}  // namespace sim
