// libsndfile reaches the file through virtual I/O on the output's stream,
// which keeps the position and length itself: /dev/null seeks but has no
// length, and the header's lengths must still come out right.
#include "outputs/sound/wav_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tools {

// libsndfile holds a raw pointer to this, so it must stay at one address until sf_close. The
// callbacks can only return counts or -1, so the system's reason is kept here for write and finish
// to report.
struct WavWriter::Stream {
    std::FILE* file = nullptr;
    sf_count_t position = 0;
    sf_count_t length = 0;
    std::string error;  // the first failed write or seek
};

namespace {

using Stream = WavWriter::Stream;

Stream& StreamOf(void* data) { return *static_cast<Stream*>(data); }

// A stdio call can fail without setting errno. Callers clear errno before the call, so zero here
// means no reason was given and EIO stands in.
std::string SystemReason(int error) { return std::strerror(error != 0 ? error : EIO); }

void NoteError(Stream& stream) {
    if (stream.error.empty()) stream.error = SystemReason(errno);
}

SF_VIRTUAL_IO StreamIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* data) { return StreamOf(data).length; };
    io.seek = [](sf_count_t offset, int whence, void* data) -> sf_count_t {
        Stream& stream = StreamOf(data);
        const sf_count_t base = whence == SEEK_CUR ? stream.position : whence == SEEK_END ? stream.length : 0;
        const sf_count_t target = base + offset;
        errno = 0;
        // The offset is already resolved against the tracked position or length, so the file
        // itself only gets absolute seeks. position moves only when the seek succeeds.
        if (target < 0 || ::fseeko(stream.file, target, SEEK_SET) != 0) {
            NoteError(stream);
            return -1;
        }
        stream.position = target;
        return target;
    };
    io.read = [](void*, sf_count_t, void*) -> sf_count_t { return 0; };  // a WAV being written is never read
    io.write = [](const void* in, sf_count_t count, void* data) -> sf_count_t {
        Stream& stream = StreamOf(data);
        errno = 0;
        const auto written = static_cast<sf_count_t>(std::fwrite(in, 1, static_cast<std::size_t>(count), stream.file));
        if (written != count) NoteError(stream);
        stream.position += written;
        // length is the furthest point written, so going back over the header leaves it alone:
        // after 44 header bytes and 1000 samples it is 2044, and rewriting bytes 0 to 43 keeps it
        // there.
        if (stream.position > stream.length) stream.length = stream.position;
        return written;
    };
    io.tell = [](void* data) { return StreamOf(data).position; };
    return io;
}

bool Seekable(std::FILE* file) { return ::lseek(::fileno(file), 0, SEEK_CUR) >= 0; }

// An unnamed file, gone as soon as it is closed (or the program ends).
std::FILE* OpenSpool(std::string& reason) {
    const char* variable = std::getenv("TMPDIR");
    const std::string folder = variable && *variable ? variable : "/tmp";
    int descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // A file system without O_TMPFILE answers EOPNOTSUPP, a kernel without it EISDIR. Any other
    // error, such as a missing folder, is reported as it is.
    if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {  // no unnamed files there
        std::string name = folder + "/pcsim-sound.XXXXXX";
        descriptor = ::mkostemp(name.data(), O_CLOEXEC);
        // Unlinking right after opening removes the name while the descriptor keeps the data
        // alive.
        if (descriptor >= 0) ::unlink(name.c_str());
    }
    std::FILE* spool = descriptor >= 0 ? ::fdopen(descriptor, "w+b") : nullptr;
    if (!spool) {
        reason = "cannot make a temporary file in " + folder + ": " + SystemReason(errno);
        // Only a failed fdopen leaves the descriptor to close here; otherwise the stream owns it.
        if (descriptor >= 0) ::close(descriptor);
    }
    return spool;
}

}  // namespace

// When a step fails, failure_ is set and sound_ stays null. write and finish test failure_ first,
// so neither hands libsndfile a null handle.
WavWriter::WavWriter(OutputFile& file, int sampleRate) : file_(file), stream_(std::make_unique<Stream>()) {
    stream_->file = file.stream();
    if (!Seekable(file.stream())) {
        std::string reason;
        spool_ = OpenSpool(reason);
        if (!spool_) {
            fail(reason);
            return;
        }
        stream_->file = spool_;
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SF_VIRTUAL_IO io = StreamIo();
    sound_ = sf_open_virtual(&io, SFM_WRITE, &info, stream_.get());
    if (!sound_) fail(sf_strerror(nullptr));
}

WavWriter::~WavWriter() {
    // Closing still writes the header through the callbacks, so it must come before the spool is
    // closed. After finish has closed it, sound_ is null and this is skipped.
    if (sound_) sf_close(sound_);
    if (spool_) std::fclose(spool_);
}

void WavWriter::fail(const std::string& reason) {
    if (failure_.empty()) failure_ = reason;
}

bool WavWriter::write(std::span<const int16_t> samples) {
    if (!failure_.empty()) return false;
    const auto count = static_cast<sf_count_t>(samples.size());
    if (sf_write_short(sound_, samples.data(), count) != count) {
        // The system's reason, such as a full disk, is preferred to libsndfile's own message.
        fail(stream_->error.empty() ? sf_strerror(sound_) : stream_->error);
    }
    return failure_.empty();
}

std::string WavWriter::finish() {
    if (!failure_.empty()) return failure_;
    // Closing fills in the header's lengths, which can itself fail, so the stream's error is read
    // only afterwards.
    const int closed = sf_close(sound_);
    sound_ = nullptr;
    if (!stream_->error.empty()) return stream_->error;
    if (closed != 0) return "closing the sound file failed";
    return spool_ ? sendSpool() : std::string();
}

// The finished WAV, in order, to the file that could not seek.
std::string WavWriter::sendSpool() {
    errno = 0;
    // The header update leaves the position near the start, so the copy has to rewind first.
    if (std::fflush(spool_) != 0 || ::fseeko(spool_, 0, SEEK_SET) != 0) return SystemReason(errno);
    std::vector<char> buffer(1 << 16);
    while (true) {
        errno = 0;
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), spool_);
        // Zero bytes mean either the end or a read error, and ferror tells them apart. A short
        // last block is still written before the next read returns zero.
        if (got == 0) return std::ferror(spool_) ? SystemReason(errno) : std::string();
        errno = 0;
        if (std::fwrite(buffer.data(), 1, got, file_.stream()) != got) return SystemReason(errno);
    }
}

std::string WavTooLongReason(int sampleRate) {
    // Whole seconds, rounded down: 2147483629 samples at 48000 Hz give 44739 s, shown as 12 h 25
    // min 39 s.
    const int64_t seconds = WavWriter::MaxSamples / sampleRate;
    return "the run's sound is longer than a WAV file holds (" + std::to_string(seconds / 3600) + " h " +
           std::to_string(seconds / 60 % 60) + " min " + std::to_string(seconds % 60) + " s at " +
           std::to_string(sampleRate) + " Hz)";
}

}  // namespace tools
