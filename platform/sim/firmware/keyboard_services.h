// The firmware's keyboard: what the ROM's int 09h handler does with a scan
// code (the shift flags at 40:17 and 40:18, the key with its character in
// the buffer at 40:1E), and the services of int 16h that read them.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc.h"
#include "platform/sim/firmware/bios_data_area.h"

namespace sim {

class KeyboardServices {
public:
    explicit KeyboardServices(BiosDataArea area) : area_(area) {}

    // Sets the buffer empty, as the firmware does when the PC starts.
    void powerOn();
    // A scan code as int 09h takes it from port 60h. True for Ctrl-Break:
    // the buffer is then empty and 40:71h has bit 7 set, and the handler
    // calls int 1Bh before it stores the break's key, 0000h (store).
    bool keystroke(uint8_t scanCode);

    enum class Outcome { Done, NoKey, NotProvided };
    // int 16h: NoKey when function 00h or 10h finds the buffer empty and
    // must wait. Functions 01h and 11h give the zero flag in zeroFlag.
    Outcome call(pc::Registers& regs, bool& zeroFlag);

    bool bufferEmpty() const { return area_.word(bda::KeyboardHead) == area_.word(bda::KeyboardTail); }
    // Puts a key (scan code in the upper byte) at the buffer's tail; false
    // when the buffer is full.
    bool store(uint16_t key);

private:
    std::optional<uint16_t> peek() const;
    uint16_t take();
    uint16_t nextSlot(uint16_t slot) const;
    void keyPressed(uint8_t code);
    bool shiftKey(uint8_t code, bool released);
    bool breakKey(uint8_t code, bool released);
    uint8_t flags() const { return area_.byte(bda::KeyboardFlags); }

    BiosDataArea area_;
    bool extended_ = false;  // an E0h prefix came just before
};

}  // namespace sim
