// open() and write() would wait in the kernel, where a signal that came
// just before them could not end the wait (and a write interrupted after
// its first bytes goes on waiting for the rest). So the file is opened and
// written without waiting, and the waits are polls that a stop request
// ends.
#include "outputs/file/in_place_stream.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sim/run_stop.h"

namespace tools {

namespace {

// How often a FIFO with no reader is tried again: its reader's arrival
// cannot be polled for.
constexpr std::chrono::milliseconds ReaderLookInterval{10};

int Open(const std::string& path, mode_t type) {
    constexpr int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (;;) {
        const int descriptor = ::open(path.c_str(), flags);
        if (descriptor >= 0 || type != S_IFIFO || errno != ENXIO) return descriptor;  // ENXIO: no reader yet
        if (sim::StopRequestedWithin(ReaderLookInterval)) {
            errno = EINTR;
            return -1;
        }
    }
}

int DescriptorOf(void* cookie) { return static_cast<int>(reinterpret_cast<intptr_t>(cookie)); }

// All of the bytes, or fewer with errno set: the stream then shows an error.
ssize_t WriteAll(void* cookie, const char* bytes, std::size_t size) {
    const int descriptor = DescriptorOf(cookie);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t put = ::write(descriptor, bytes + written, size - written);
        if (put > 0) {
            written += static_cast<std::size_t>(put);
        } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        } else if (!sim::WaitUntilWritable(descriptor)) {
            errno = EINTR;
            break;
        }
    }
    return static_cast<ssize_t>(written);
}

int Close(void* cookie) { return ::close(DescriptorOf(cookie)); }

}  // namespace

InPlaceStream OpenInPlaceStream(const std::string& path, mode_t type) {
    const int descriptor = Open(path, type);
    if (descriptor < 0) return {};
    const cookie_io_functions_t io{nullptr, WriteAll, nullptr, Close};
    std::FILE* stream = ::fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(descriptor)), "wb", io);
    if (!stream) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return {};
    }
    if (::isatty(descriptor)) std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
    return {stream, descriptor};
}

}  // namespace tools
