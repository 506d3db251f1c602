// The simulated speaker played live on the host's audio device, as the run
// goes on: the feed here, the device in the live module.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "outputs/live/live_interface.h"
#include "outputs/sound/live_feed.h"

namespace tools {

class LiveSpeaker {
public:
    static constexpr int BufferSamples = 512;

    // The device, paused; nullptr and the reason when there is none.
    // Prints nothing.
    static std::unique_ptr<LiveSpeaker> open(std::string& reason);
    ~LiveSpeaker();
    LiveSpeaker(const LiveSpeaker&) = delete;
    LiveSpeaker& operator=(const LiveSpeaker&) = delete;

    // Plays whatever speaker changes from now on (speaker must outlive this).
    void listenTo(sim::Speaker& speaker);
    void start();
    // Returns once the sound up to end (microseconds) has gone to the device.
    void finish(uint64_t end);

    LiveFeed& feed() { return feed_; }

private:
    explicit LiveSpeaker(const LiveInterface& module) : module_(module) {}
    static void render(void* self, int16_t* samples, int count) noexcept;

    const LiveInterface& module_;
    LiveModuleSound* device_ = nullptr;
    LiveFeed feed_;
    sim::Speaker* speaker_ = nullptr;
};

}  // namespace tools
