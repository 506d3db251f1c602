// Temporary files are made with mkstemp in the target's own folder, so the
// final rename never crosses a file system.
#include "outputs/file/output_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tools {

namespace {

// mkstemp makes files private; the finished file gets the usual permissions.
mode_t ReadWritePermissions() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

std::variant<std::unique_ptr<OutputFile>, std::string> OutputFile::create(const std::string& path) {
    struct stat existing{};
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return std::string("it is a folder");

    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0) return std::string(std::strerror(errno));
    const std::string temporaryPath(name.data());
    std::FILE* stream = ::fdopen(descriptor, "wb");
    if (!stream || ::fchmod(descriptor, ReadWritePermissions()) != 0) {
        const std::string reason = std::strerror(errno);
        if (stream) std::fclose(stream); else ::close(descriptor);
        ::unlink(temporaryPath.c_str());
        return reason;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(path, temporaryPath, stream));
}

OutputFile::OutputFile(std::string path, std::string temporaryPath, std::FILE* stream)
    : path_(std::move(path)), temporaryPath_(std::move(temporaryPath)), stream_(stream) {}

OutputFile::~OutputFile() {
    if (stream_) std::fclose(stream_);
    if (!committed_) ::unlink(temporaryPath_.c_str());
}

int OutputFile::descriptor() const { return ::fileno(stream_); }

std::string OutputFile::commit() {
    const bool flushed = std::fflush(stream_) == 0 && ::fsync(descriptor()) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed) return std::strerror(flushError);
    if (!closed) return std::strerror(errno);
    if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0) return std::strerror(errno);
    committed_ = true;
    return {};
}

}  // namespace tools
