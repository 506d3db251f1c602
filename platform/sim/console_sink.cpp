// Standard output without stdio, so nothing is held back or translated.
#include "console_sink.h"

#include <cerrno>
#include <unistd.h>

namespace sim {

void StandardOutputSink::put(uint8_t character) {
    for (;;) {
        if (::write(STDOUT_FILENO, &character, 1) == 1) return;
        if (errno == EINTR) continue;
        if (firstError_ == 0) firstError_ = errno;
        return;
    }
}

}  // namespace sim
