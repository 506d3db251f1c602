// A device or a FIFO opened as an output and written in place, so that no
// wait in it outlasts a stop request (sim::RequestStop): a FIFO waits for
// its reader as the shell's > does, and a full FIFO or a stopped terminal
// waits for room, but a signal ends either wait at once.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

namespace tools {

struct InPlaceStream {
    std::FILE* stream = nullptr;  // closes the descriptor too
    int descriptor = -1;
};

// The stream, fully buffered (line by line on a terminal); a null stream,
// with errno set, when the file cannot be opened (EINTR when a stop ended
// the wait for a FIFO's reader).
InPlaceStream OpenInPlaceStream(const std::string& path, mode_t type);

}  // namespace tools
