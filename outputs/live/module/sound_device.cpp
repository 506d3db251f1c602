// SDL converts from the program's 16-bit mono to whatever the device takes.
// A driver that plays to nobody is no device, unless the user asked for it.
#include "sound_device.h"

#include <SDL.h>

#include <string>

#include "quiet_standard_error.h"
#include "sdl_setup.h"

struct LiveModuleSound {
    SDL_AudioDeviceID id = 0;
    LiveRenderFunction render = nullptr;
    void* context = nullptr;
};

namespace live {

namespace {

// The reason there is no sound device to be had, or "".
std::string StartAudio() {
    if (std::string failure = StartSdl(SDL_INIT_AUDIO); !failure.empty()) return failure;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!IsUnaskedStandIn(driver, {"dummy", "disk"}, SDL_HINT_AUDIODRIVER)) return "";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::string("no sound device: SDL offers only its \"") + driver + "\" audio driver";
}

void Callback(void* userdata, Uint8* stream, int bytes) {
    auto* device = static_cast<LiveModuleSound*>(userdata);
    device->render(device->context, reinterpret_cast<int16_t*>(stream), bytes / 2);
}

}  // namespace

LiveModuleSound* OpenSound(int sampleRate, int bufferSamples, LiveRenderFunction render, void* context,
                           char* reason, size_t reasonSize) {
    QuietStandardError quiet;
    if (const std::string failure = StartAudio(); !failure.empty()) {
        CopyReason(failure, reason, reasonSize);
        return nullptr;
    }
    auto* device = new LiveModuleSound{0, render, context};
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = static_cast<Uint16>(bufferSamples);
    wanted.callback = &Callback;
    wanted.userdata = device;
    SDL_AudioSpec obtained{};
    device->id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device->id == 0) {
        CopyReason(SdlFailure(), reason, reasonSize);
        CloseSound(device);
        return nullptr;
    }
    return device;
}

void StartSound(LiveModuleSound* device) { SDL_PauseAudioDevice(device->id, 0); }

void CloseSound(LiveModuleSound* device) {
    if (device->id != 0) SDL_CloseAudioDevice(device->id);
    delete device;
}

}  // namespace live
