// The keys typed into the window, as a source of the keyboard's scan codes:
// the window's thread hands in each byte as the key goes down or up, and
// the run takes them in the order they came, each due at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/sim/key_source.h"

namespace tools {

class WindowKeys final : public sim::KeySource {
public:
    // Bytes typed while this many wait untaken are lost, as when a PC's
    // keyboard's own buffer is full.
    static constexpr std::size_t MostWaiting = 256;

    // From the window's thread.
    void type(uint8_t scanCode);
    // The window has gone: no key will come.
    void windowGone();

    std::optional<uint8_t> nextScanCode(uint64_t nowMicroseconds) override;
    bool mayDeliverMore() const override;

private:
    mutable std::mutex mutex_;
    std::deque<uint8_t> waiting_;
    bool gone_ = false;
};

}  // namespace tools
