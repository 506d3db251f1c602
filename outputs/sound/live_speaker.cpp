// SDL converts from 48 kHz 16-bit mono to whatever the device takes. While
// SDL looks for a device, standard error is closed: some audio back ends
// print there when they find none, and the program's own messages are its
// only business on standard error.
#include "outputs/sound/live_speaker.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

namespace tools {

namespace {

// Standard error goes to /dev/null for the life of this object.
class QuietStandardError {
public:
    QuietStandardError() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_;
};

}  // namespace

std::unique_ptr<LiveSpeaker> LiveSpeaker::open(std::string& reason) {
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<LiveSpeaker> live(new LiveSpeaker(0));
    SDL_AudioSpec wanted{};
    wanted.freq = SampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = BufferSamples;
    wanted.callback = &LiveSpeaker::callback;
    wanted.userdata = live.get();
    SDL_AudioSpec obtained{};
    live->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (live->device_ == 0) {
        reason = SDL_GetError();
        live.reset();
        return nullptr;
    }
    return live;
}

LiveSpeaker::~LiveSpeaker() {
    if (speaker_) speaker_->setChangeListener(nullptr);
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void LiveSpeaker::listenTo(sim::Speaker& speaker) {
    speaker_ = &speaker;
    speaker.setChangeListener([this](uint64_t time, bool sounding, const sim::ToneSegment& segment) {
        feed_.change(time, sounding, segment);
    });
}

void LiveSpeaker::start() { SDL_PauseAudioDevice(device_, 0); }

// One more buffer past the end: by the time SDL asks for it, the last
// sound has been handed to the device.
void LiveSpeaker::finish(uint64_t end) { feed_.waitUntilRendered(end, BufferSamples); }

void LiveSpeaker::callback(void* self, uint8_t* stream, int bytes) {
    auto* samples = reinterpret_cast<int16_t*>(stream);
    static_cast<LiveSpeaker*>(self)->feed_.render(std::span<int16_t>(samples, static_cast<std::size_t>(bytes) / 2));
}

}  // namespace tools
