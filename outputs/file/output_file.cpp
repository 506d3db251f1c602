// The temporary is made in the target's own folder, found through a
// descriptor of that folder, so the final rename never crosses a file
// system and the temporary's name never depends on how long the path is.
#include "outputs/file/output_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "outputs/file/in_place_stream.h"

namespace tools {

namespace {

constexpr std::size_t SuffixLength = 7;  // ".XXXXXX"
constexpr int Attempts = 100;

mode_t NewFilePermissions() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// The target's name, cut (never inside a UTF-8 character) so that the
// suffix still fits in the longest name the folder allows.
std::string TemporaryStem(const std::string& name, int folder) {
    long longest = ::fpathconf(folder, _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    std::size_t length = std::min(name.size(), static_cast<std::size_t>(longest) - SuffixLength);
    while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    return name.substr(0, length);
}

// Like mkstemp, within a folder descriptor.
int CreateTemporary(int folder, const std::string& stem, std::string& name) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        name = stem + ".";
        for (std::size_t i = 1; i < SuffixLength; ++i) name += letters[pick(random)];
        const int descriptor = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    return -1;
}

// A full disk or a file size limit shows at the first block, so it is
// found now and not after the run.
int ProbeSpace(int descriptor) {
    const int error = ::posix_fallocate(descriptor, 0, 1);
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) return error;
    return ::ftruncate(descriptor, 0) == 0 ? 0 : errno;
}

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

std::variant<std::unique_ptr<OutputFile>, std::string> OutputFile::create(const std::string& path) {
    auto target = FindOutputTarget(path);
    if (auto* reason = std::get_if<std::string>(&target)) return *reason;
    return create(std::get<OutputTarget>(target));
}

std::variant<std::unique_ptr<OutputFile>, std::string> OutputFile::create(const OutputTarget& target) {
    if (target.kind == OutputTarget::Kind::InPlace) {
        const InPlaceStream opened = OpenInPlaceStream(target.path, target.type);
        if (!opened.stream) return Reason(errno);
        return std::unique_ptr<OutputFile>(new OutputFile(target, -1, {}, opened.descriptor, opened.stream));
    }

    const int folder = ::open(target.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return Reason(errno);
    std::string temporaryName;
    const int descriptor = CreateTemporary(folder, TemporaryStem(target.name, folder), temporaryName);
    if (descriptor < 0) {
        const int error = errno;
        ::close(folder);
        return Reason(error);
    }
    const bool replacing = target.kind == OutputTarget::Kind::RegularFile;
    int error = ::fchmod(descriptor, replacing ? target.permissions : NewFilePermissions()) == 0 ? 0 : errno;
    // Keeping the owner needs the right to; without it the file is ours.
    if (replacing && (target.owner != ::geteuid() || target.group != ::getegid())) {
        if (::fchown(descriptor, target.owner, target.group) != 0) {
            [[maybe_unused]] const int ignored = ::fchown(descriptor, static_cast<uid_t>(-1), target.group);
        }
    }
    if (error == 0) error = ProbeSpace(descriptor);
    std::FILE* stream = error == 0 ? ::fdopen(descriptor, "wb") : nullptr;
    if (!stream) {
        if (error == 0) error = errno;
        ::close(descriptor);
        ::unlinkat(folder, temporaryName.c_str(), 0);
        ::close(folder);
        return Reason(error);
    }
    return std::unique_ptr<OutputFile>(new OutputFile(target, folder, temporaryName, descriptor, stream));
}

OutputFile::OutputFile(OutputTarget target, int folder, std::string temporaryName, int descriptor, std::FILE* stream)
    : target_(std::move(target)),
      folder_(folder),
      temporaryName_(std::move(temporaryName)),
      descriptor_(descriptor),
      stream_(stream) {}

int OutputFile::descriptor() const { return descriptor_; }

OutputFile::~OutputFile() {
    if (stream_) std::fclose(stream_);
    if (folder_ >= 0) {
        if (!committed_) ::unlinkat(folder_, temporaryName_.c_str(), 0);
        ::close(folder_);
    }
}

std::string OutputFile::commit() {
    const bool temporary = folder_ >= 0;
    errno = 0;
    bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
    if (flushed && temporary) flushed = ::fsync(descriptor()) == 0;
    const int flushError = errno != 0 ? errno : EIO;  // an earlier write failed
    const bool closed = std::fclose(stream_) == 0;
    const int closeError = errno;
    stream_ = nullptr;
    if (!flushed) return Reason(flushError);
    if (!closed) return Reason(closeError);
    if (temporary && ::renameat(folder_, temporaryName_.c_str(), folder_, target_.name.c_str()) != 0) {
        return Reason(errno);
    }
    committed_ = true;
    return {};
}

}  // namespace tools
