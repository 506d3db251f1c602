// Standard output without stdio, so nothing is held back or translated.
#include "console_sink.h"

#include <cerrno>
#include <unistd.h>

namespace sim {

void StandardOutputSink::put(uint8_t character) {
    // A failed write is dropped, as DOS drops output to a full disk.
    while (::write(STDOUT_FILENO, &character, 1) < 0 && errno == EINTR) {
    }
}

}  // namespace sim
