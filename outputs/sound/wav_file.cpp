// libsndfile writes a WAV into memory, where it can go back to fill in the
// header's lengths; the finished bytes then go to the file in order, so a
// FIFO or a device takes them as well as a regular file.
#include "outputs/sound/wav_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tools {

namespace {

struct MemoryFile {
    std::vector<unsigned char> bytes;
    sf_count_t position = 0;
};

MemoryFile& Memory(void* data) { return *static_cast<MemoryFile*>(data); }

SF_VIRTUAL_IO MemoryIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* data) { return static_cast<sf_count_t>(Memory(data).bytes.size()); };
    io.seek = [](sf_count_t offset, int whence, void* data) {
        MemoryFile& file = Memory(data);
        const sf_count_t base = whence == SEEK_CUR ? file.position
                                : whence == SEEK_END ? static_cast<sf_count_t>(file.bytes.size())
                                                     : 0;
        file.position = std::max<sf_count_t>(0, base + offset);
        return file.position;
    };
    io.read = [](void* out, sf_count_t count, void* data) {
        MemoryFile& file = Memory(data);
        const auto size = static_cast<sf_count_t>(file.bytes.size());
        const sf_count_t available = std::clamp<sf_count_t>(size - file.position, 0, count);
        std::memcpy(out, file.bytes.data() + file.position, static_cast<std::size_t>(available));
        file.position += available;
        return available;
    };
    io.write = [](const void* in, sf_count_t count, void* data) {
        MemoryFile& file = Memory(data);
        const auto end = static_cast<std::size_t>(file.position + count);
        if (end > file.bytes.size()) file.bytes.resize(end);
        std::memcpy(file.bytes.data() + file.position, in, static_cast<std::size_t>(count));
        file.position += count;
        return count;
    };
    io.tell = [](void* data) { return Memory(data).position; };
    return io;
}

}  // namespace

std::string WriteWav(const std::vector<int16_t>& samples, int sampleRate, OutputFile& file) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    MemoryFile memory;
    SF_VIRTUAL_IO io = MemoryIo();
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!sound) return sf_strerror(nullptr);
    const auto count = static_cast<sf_count_t>(samples.size());
    const bool written = sf_write_short(sound, samples.data(), count) == count;
    std::string reason = written ? std::string() : std::string(sf_strerror(sound));
    if (sf_close(sound) != 0 && reason.empty()) reason = "closing the sound file failed";
    if (!reason.empty()) return reason;
    errno = 0;
    if (std::fwrite(memory.bytes.data(), 1, memory.bytes.size(), file.stream()) != memory.bytes.size()) {
        return std::strerror(errno != 0 ? errno : EIO);
    }
    return {};
}

}  // namespace tools
