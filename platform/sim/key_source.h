// Where the keyboard's keys come from: a script typed in virtual time, or a
// window a person types into. The keyboard controller asks each source for
// the scan codes that are due as the virtual clock goes on.
#pragma once

#include <cstdint>
#include <optional>

namespace sim {

class KeySource {
public:
    virtual ~KeySource() = default;
    // The next scan code (set 1: a make or a break code, an E0h prefix as a
    // code of its own) due at or before now, in microseconds of the virtual
    // clock; nullopt while none is due.
    virtual std::optional<uint8_t> nextScanCode(uint64_t nowMicroseconds) = 0;
    // Whether a key may still come: false once a script is used up, or a
    // window has gone.
    virtual bool mayDeliverMore() const = 0;
};

}  // namespace sim
