// The simulated speaker played live on the host's audio device, through
// SDL2, as the run goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
    explicit LiveSpeaker(uint32_t device) : device_(device) {}
    static void callback(void* self, uint8_t* stream, int bytes);

    uint32_t device_;
    LiveFeed feed_;
    sim::Speaker* speaker_ = nullptr;
};

}  // namespace tools
