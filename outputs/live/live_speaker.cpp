#include "outputs/live/live_speaker.h"

#include <algorithm>

#include "outputs/live/live_module.h"

namespace tools {

std::unique_ptr<LiveSpeaker> LiveSpeaker::open(std::string& reason) {
    const LiveInterface* module = LoadLiveModule(reason);
    if (!module) return nullptr;
    std::unique_ptr<LiveSpeaker> live(new LiveSpeaker(*module));
    char failure[256] = "";
    live->device_ = module->open_sound(SampleRate, BufferSamples, &LiveSpeaker::render, live.get(), failure,
                                       sizeof failure);
    if (!live->device_) {
        reason = failure;
        return nullptr;
    }
    return live;
}

LiveSpeaker::~LiveSpeaker() {
    if (speaker_) speaker_->setChangeListener(nullptr);
    if (device_) module_.close_sound(device_);
}

void LiveSpeaker::listenTo(sim::Speaker& speaker) {
    speaker_ = &speaker;
    speaker.setChangeListener([this](uint64_t time, bool sounding, const sim::ToneSegment& segment) {
        feed_.change(time, sounding, segment);
    });
}

void LiveSpeaker::start() { module_.start_sound(device_); }

// One more buffer past the end: by the time the device asks for it, the
// last sound has been handed to the device.
void LiveSpeaker::finish(uint64_t end) { feed_.waitUntilRendered(end, BufferSamples); }

// Runs on the device's thread, inside the module: nothing may escape.
void LiveSpeaker::render(void* self, int16_t* samples, int count) noexcept {
    const std::span<int16_t> out(samples, static_cast<std::size_t>(count));
    try {
        static_cast<LiveSpeaker*>(self)->feed_.render(out);
    } catch (...) {
        std::fill(out.begin(), out.end(), int16_t{0});
    }
}

}  // namespace tools
