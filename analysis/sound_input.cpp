// libsndfile reads the header; the length it claims is checked against the
// limit before any sample is read, and against what is there at the end.
#include "analysis/sound_input.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tools {

namespace {

// A device (such as /dev/zero, or a terminal) has the size 0, which
// libsndfile would take for an empty file. It is read as a pipe is: a
// stream of unknown length, which can skip forward but never back.
struct DeviceStream {
    // The value -1 means nothing is open yet, as open() reports failure.
    int descriptor = -1;
    bool owned = false;  // opened here, so closed here (standard input is not)
    // Bytes taken from the device so far. ReadDevice is the one place that advances it, so
    // skipping forward and reading keep the same count.
    sf_count_t position = 0;
    ~DeviceStream() {
        if (owned) ::close(descriptor);
    }
};

// Reads until count bytes are in, because a terminal or other device may hand over fewer per call
// than asked for. A short result therefore means the end or an error, which the seek callback
// relies on.
sf_count_t ReadDevice(void* to, sf_count_t count, void* data) {
    DeviceStream& stream = *static_cast<DeviceStream*>(data);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(stream.descriptor, static_cast<char*>(to) + done, static_cast<std::size_t>(count - done));
        // An interrupted read took nothing, so it is tried again; this has to come before the test
        // below, which would take it for the end.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
    }
    stream.position += done;
    return done;
}

SF_VIRTUAL_IO DeviceIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void*) -> sf_count_t { return SF_COUNT_MAX; };
    io.seek = [](sf_count_t offset, int whence, void* data) -> sf_count_t {
        DeviceStream& stream = *static_cast<DeviceStream*>(data);
        // Seeking from the end has no answer on an endless stream: its target of -1 lies below
        // every position, so the next line refuses it along with real steps back.
        const sf_count_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? stream.position + offset : -1;
        if (target < stream.position) return -1;
        char skipped[4096];
        // Skipping means reading and throwing away: 10,000 bytes go as 4096, 4096 and 1808. If the
        // device ends early, the position actually reached is returned.
        while (stream.position < target) {
            const sf_count_t step = std::min<sf_count_t>(target - stream.position, sizeof skipped);
            if (ReadDevice(skipped, step, data) < step) break;
        }
        return stream.position;
    };
    io.read = ReadDevice;
    io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
    io.tell = [](void* data) { return static_cast<DeviceStream*>(data)->position; };
    return io;
}

bool IsDevice(const struct stat& facts) { return S_ISCHR(facts.st_mode) || S_ISBLK(facts.st_mode); }

}  // namespace

// The handle reads through the device's address, so sf_close must come before this is deleted.
struct SoundInput::SndFile {
    SNDFILE* handle;
    std::unique_ptr<DeviceStream> device;  // what handle reads, for a device
};

namespace {

// The same pair as SoundInput::SndFile, which is private to its class and so cannot be named by
// the free function below. Whoever receives it must close the handle.
struct OpenedSound {
    SNDFILE* handle;
    std::unique_ptr<DeviceStream> device;
};

// path opened by libsndfile (a device through a DeviceStream), or the reason.
std::variant<OpenedSound, std::string> OpenSound(const std::string& path, SF_INFO& info) {
    struct stat facts{};
    const bool standardInput = path == "-";
    // A failed stat is not reported here: found is then nonzero, both tests below are passed over,
    // and libsndfile's own attempt to open the path supplies the reason.
    const int found = standardInput ? ::fstat(STDIN_FILENO, &facts) : ::stat(path.c_str(), &facts);
    if (found == 0 && S_ISDIR(facts.st_mode)) return std::string("it is a folder");
    if (found == 0 && IsDevice(facts)) {
        // Kept on the heap because libsndfile holds this address until the handle is closed;
        // moving the unique_ptr later leaves the address as it is.
        auto device = std::make_unique<DeviceStream>();
        device->descriptor = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        device->owned = !standardInput;
        if (device->descriptor < 0) return std::string(std::strerror(errno));
        SF_VIRTUAL_IO io = DeviceIo();
        SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, device.get());
        // With no handle made, the null argument asks libsndfile for the error of the latest
        // failed open.
        if (!sound) return std::string(sf_strerror(nullptr));
        return OpenedSound{sound, std::move(device)};
    }
    // SF_FALSE leaves standard input open when the handle is closed.
    SNDFILE* sound = standardInput ? sf_open_fd(STDIN_FILENO, SFM_READ, &info, SF_FALSE)
                                   : sf_open(path.c_str(), SFM_READ, &info);
    if (!sound) return std::string(sf_strerror(nullptr));
    return OpenedSound{sound, nullptr};
}

constexpr std::size_t BlockValues = 1 << 16;  // interleaved values read at once
// A stream that does not know its length gets one near libsndfile's
// largest count; anything above this (centuries of sound) is taken as that.
constexpr long long UnknownLength = 1LL << 48;

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f s", seconds);
    return text;
}

const std::string LongerThanLimit = "longer than the " + Seconds(SoundLimits::LongestSeconds) + " wav_report measures";

// libsndfile caps a file's data chunk at the file's end and notes it in its
// log as "data : CLAIMED (should be HELD)".
bool HeaderClaimsMoreThanFileHolds(SNDFILE* sound) {
    char log[8192] = {};
    sf_command(sound, SFC_GET_LOG_INFO, log, sizeof log);
    // Goes through the log line by line, a null pointer after the last newline ending the loop.
    // Both marks must be on one line, so a correction noted for another chunk does not count.
    for (const char* line = log; line && *line; line = std::strchr(line, '\n') ? std::strchr(line, '\n') + 1 : nullptr) {
        if (std::strncmp(line, "data", 4) != 0) continue;
        const char* end = std::strchr(line, '\n');
        const std::string text(line, end ? end : line + std::strlen(line));
        if (text.find("(should be") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

std::variant<std::unique_ptr<SoundInput>, std::string> SoundInput::open(const std::string& path,
                                                                        std::optional<int> rawRate) {
    SF_INFO info{};
    // A headerless input cannot describe itself, so libsndfile needs these three fields filled in
    // beforehand; otherwise info stays zeroed for it to fill.
    if (rawRate) {
        info.samplerate = *rawRate;
        info.channels = 2;
        info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
    }
    auto opened = OpenSound(path, info);
    if (auto* reason = std::get_if<std::string>(&opened)) return *reason;
    OpenedSound& made = std::get<OpenedSound>(opened);
    SndFile* file = new SndFile{made.handle, std::move(made.device)};
    SNDFILE* sound = file->handle;
    // From here until the SoundInput takes file over, every refusal has to go through this, or the
    // handle and device would leak.
    const auto refuse = [&](std::string reason) -> std::variant<std::unique_ptr<SoundInput>, std::string> {
        sf_close(sound);
        delete file;
        return reason;
    };
    if (info.samplerate < SoundLimits::LowestRate || info.samplerate > SoundLimits::HighestRate) {
        return refuse("its sample rate of " + std::to_string(info.samplerate) + " Hz is outside " +
                      std::to_string(SoundLimits::LowestRate) + " to " + std::to_string(SoundLimits::HighestRate) +
                      " Hz");
    }
    if (info.channels < 1) return refuse("it has no channels");
    if (HeaderClaimsMoreThanFileHolds(sound)) return refuse("its header claims more samples than the file holds");
    std::optional<long long> claimed;
    // Headerless stereo from a device has 4 bytes a frame, so the SF_COUNT_MAX length becomes
    // about 2^61 frames and counts as unknown. Only the checks in read() then limit it.
    if (info.frames >= 0 && info.frames < UnknownLength) claimed = info.frames;
    // At 48,000 Hz the limit is 28,800,000 frames; a claim of exactly that many passes.
    if (claimed && static_cast<double>(*claimed) > SoundLimits::LongestSeconds * info.samplerate) {
        return refuse("its header claims " + Seconds(static_cast<double>(*claimed) / info.samplerate) + ", " + LongerThanLimit);
    }
    return std::unique_ptr<SoundInput>(new SoundInput(file, info.samplerate, info.channels, claimed));
}

SoundInput::SoundInput(SndFile* file, int sampleRate, int channels, std::optional<long long> claimedFrames)
    : file_(file), sampleRate_(sampleRate), channels_(channels), claimedFrames_(claimedFrames) {}

// The handle is closed first, while the device it reads from still exists.
SoundInput::~SoundInput() {
    sf_close(file_->handle);
    delete file_;
}

// out must not be empty: a request for no frames gets none, which is taken for the end of the
// input. A call may fill less than out, so callers must go by the count.
std::variant<std::size_t, std::string> SoundInput::read(std::span<double> out) {
    // Stereo gives 32,768 frames a block; the floor of 1 keeps reading possible with more channels
    // than BlockValues.
    const std::size_t framesPerBlock = std::max<std::size_t>(1, BlockValues / static_cast<std::size_t>(channels_));
    const std::size_t wanted = std::min(out.size(), framesPerBlock);
    frames_.resize(wanted * static_cast<std::size_t>(channels_));
    const sf_count_t got = sf_readf_double(file_->handle, frames_.data(), static_cast<sf_count_t>(wanted));
    // Frames are interleaved, so stepping by the channel count picks out the first channel.
    for (sf_count_t i = 0; i < got; ++i) out[static_cast<std::size_t>(i)] = frames_[static_cast<std::size_t>(i * channels_)];
    framesRead_ += got;
    // Checked on what has really arrived, as the length may be unknown. The block that passes the
    // limit is refused whole, though out has been written by then.
    const long long longest = static_cast<long long>(SoundLimits::LongestSeconds * sampleRate_);
    if (framesRead_ > longest) return "it lasts " + LongerThanLimit;
    if (got > 0) return static_cast<std::size_t>(got);
    // Reached only when nothing more came, so a total below the claim means the input was cut
    // short, not that more is still to come.
    if (framesRead_ == 0) return std::string("it holds no samples");
    if (claimedFrames_ && framesRead_ < *claimedFrames_) {
        return "its header claims " + std::to_string(*claimedFrames_) + " samples, but it holds " +
               std::to_string(framesRead_);
    }
    return std::size_t{0};
}

// Reads until a count of 0. A reason at any point discards the samples gathered so far, so a
// caller never gets part of a recording.
std::variant<Recording, std::string> ReadRecording(const std::string& path) {
    auto opened = SoundInput::open(path, std::nullopt);
    if (auto* reason = std::get_if<std::string>(&opened)) return *reason;
    SoundInput& input = *std::get<std::unique_ptr<SoundInput>>(opened);
    Recording recording{input.sampleRate(), {}};
    std::vector<double> block(1 << 14);
    for (;;) {
        auto read = input.read(block);
        if (auto* reason = std::get_if<std::string>(&read)) return *reason;
        const std::size_t count = std::get<std::size_t>(read);
        if (count == 0) return recording;
        // Only count values are fresh; the rest of block may be left from the round before.
        recording.samples.insert(recording.samples.end(), block.begin(), block.begin() + static_cast<long>(count));
    }
}

}  // namespace tools
