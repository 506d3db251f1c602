// The keyboard controller's output buffer, status and the two commands
// that programs send it.
#include "platform/sim/devices/keyboard_controller.h"

#include <algorithm>

namespace sim {

bool KeyboardController::poll(uint64_t now) {
    if (full_ || !enabled_) return false;
    for (KeySource* source : sources_) {
        if (const auto code = source->nextScanCode(now)) {
            output_ = *code;
            full_ = true;
            return true;
        }
    }
    return false;
}

bool KeyboardController::mayDeliverMore() const {
    return full_ || std::any_of(sources_.begin(), sources_.end(),
                                [](const KeySource* source) { return source->mayDeliverMore(); });
}

// The code stays readable: reading again gives it again.
uint8_t KeyboardController::readData() {
    full_ = false;
    return output_;
}

uint8_t KeyboardController::readStatus() const {
    return static_cast<uint8_t>((full_ ? OutputBufferFull : 0) | SystemFlag | NotInhibited);
}

// Other commands (self-tests, the output port, the A20 line) are taken and
// change nothing here.
void KeyboardController::writeCommand(uint8_t command) {
    if (command == DisableKeyboard) enabled_ = false;
    if (command == EnableKeyboard) enabled_ = true;
}

}  // namespace sim
