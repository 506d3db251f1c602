// After a closed descriptor 1 is reopened read-only, writes fail with EBADF
// and the exit check reports them, rather than the report landing in the
// first file the program opens.
#include "programs/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace host {

void KeepStandardStreamsOpen() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
        const int access = descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY;
        const int opened = ::open("/dev/null", access);
        // open takes the lowest free number, which is this one; anything
        // else means the standard streams cannot be trusted at all.
        if (opened != descriptor) ::_exit(127);
    }
}

bool CloseStandardOutput(const char* program, int consoleError) {
    errno = 0;
    const bool failedBefore = std::ferror(stdout) != 0;
    const bool closed = std::fclose(stdout) == 0;
    int error = consoleError;
    if (error == 0 && (failedBefore || !closed)) error = errno != 0 ? errno : EIO;
    if (error == 0) return true;
    std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error));
    return false;
}

}  // namespace host
