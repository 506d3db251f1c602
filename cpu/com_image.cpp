#include "cpu/com_image.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/sim/file_descriptor.h"
#include "platform/sim/run_stop.h"

namespace dos {

namespace {

using Descriptor = sim::FileDescriptor;

std::string Reason(int error) { return std::strerror(error); }

// Opened without waiting, then read only when there is something to read:
// a FIFO's writer is awaited in the poll, which a stop request ends at
// once, rather than in open(), which nothing could end safely. Reads one
// byte more than a .COM may hold, so that a larger file shows.
std::variant<std::vector<uint8_t>, std::string> ReadAtMost(const std::string& path, std::size_t limit) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return Reason(errno);
    std::vector<uint8_t> bytes(limit + 1);
    std::size_t read = 0;
    while (read < bytes.size()) {
        if (!sim::WaitUntilReadable(file.get())) return Reason(EINTR);
        const ssize_t got = ::read(file.get(), bytes.data() + read, bytes.size() - read);
        if (got == 0) break;
        if (got > 0) read += static_cast<std::size_t>(got);
        if (got < 0 && errno != EAGAIN && errno != EINTR) return Reason(errno);
    }
    bytes.resize(read);
    return bytes;
}

}  // namespace

std::variant<ComImage, LoadError> LoadComImage(std::vector<uint8_t> bytes, const std::string& name) {
    if (bytes.empty()) return LoadError{"'" + name + "' is empty: there is no program to run"};
    if (bytes.size() > ComFileLimit) {
        return LoadError{"'" + name + "' is larger than a .COM can be (" + std::to_string(ComFileLimit) +
                         " bytes at most)"};
    }
    return ComImage{std::move(bytes)};
}

std::variant<std::vector<uint8_t>, LoadError> ReadProgramFile(const std::string& path, std::size_t limit) {
    auto read = ReadAtMost(path, limit);
    if (auto* reason = std::get_if<std::string>(&read)) {
        return LoadError{"cannot read '" + path + "': " + *reason};
    }
    return std::move(std::get<std::vector<uint8_t>>(read));
}

std::variant<ComImage, LoadError> LoadComFile(const std::string& path) {
    auto read = ReadProgramFile(path, ComFileLimit);
    if (auto* error = std::get_if<LoadError>(&read)) return *error;
    return LoadComImage(std::move(std::get<std::vector<uint8_t>>(read)), path);
}

}  // namespace dos
