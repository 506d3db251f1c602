// A person's keys come in real time, so each is due as soon as it is there.
#include "outputs/live/window_keys.h"

namespace tools {

void WindowKeys::type(uint8_t scanCode) {
    std::lock_guard lock(mutex_);
    if (waiting_.size() < MostWaiting) waiting_.push_back(scanCode);
}

void WindowKeys::windowGone() {
    std::lock_guard lock(mutex_);
    gone_ = true;
}

std::optional<uint8_t> WindowKeys::nextScanCode(uint64_t) {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) return std::nullopt;
    const uint8_t code = waiting_.front();
    waiting_.pop_front();
    return code;
}

// The bytes already typed still come after the window has gone.
bool WindowKeys::mayDeliverMore() const {
    std::lock_guard lock(mutex_);
    return !gone_ || !waiting_.empty();
}

}  // namespace tools
