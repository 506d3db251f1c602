#include "platform/sim/devices/conventional_memory.h"

#include <new>

namespace sim {

// calloc takes memory this large straight from the host's zero pages:
// nothing is written until the PC writes it.
ConventionalMemory::ConventionalMemory() : data_(static_cast<uint8_t*>(std::calloc(Bytes, 1))) {
    if (!data_) throw std::bad_alloc();
}

}  // namespace sim
