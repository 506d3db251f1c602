// The keyboard controller (the AT's 8042, as programs see it): one scan
// code at a time in its output buffer at port 60h, IRQ 1 when a code
// arrives, the status at port 64h. Codes come from the key sources, asked
// as the virtual clock goes on; the next one waits until the program has
// read the one before.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sim/key_source.h"

namespace sim {

class KeyboardController {
public:
    static constexpr uint16_t DataPort = 0x60;
    static constexpr uint16_t StatusPort = 0x64;
    static constexpr uint8_t OutputBufferFull = 0x01;
    // Set once the self-test has passed, as after every start of a PC.
    static constexpr uint8_t SystemFlag = 0x04;
    // Clear while the keyboard is inhibited (the key lock).
    static constexpr uint8_t NotInhibited = 0x10;
    static constexpr uint8_t DisableKeyboard = 0xAD;
    static constexpr uint8_t EnableKeyboard = 0xAE;

    // The source is not owned and must outlive its use.
    void addSource(KeySource& source) { sources_.push_back(&source); }

    // Takes the next scan code due by now into an empty output buffer;
    // true when one came (the controller then raises IRQ 1).
    bool poll(uint64_t now);
    // Whether a code is waiting or may still come from a source.
    bool mayDeliverMore() const;
    bool hasSources() const { return !sources_.empty(); }
    // A code that waits to be read: no other comes before.
    bool outputFull() const { return full_; }

    uint8_t readData();  // empties the output buffer
    uint8_t readStatus() const;
    void writeCommand(uint8_t command);

private:
    std::vector<KeySource*> sources_;
    uint8_t output_ = 0;
    bool full_ = false;
    bool enabled_ = true;
};

}  // namespace sim
