// The simulated display in a window while the program runs: the same
// pixels as the screen picture, at the same scale, taken as each wait of
// the run begins and shown by the live module at the adapter's refresh
// rate or less.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "outputs/live/live_interface.h"
#include "platform/sim/simulated_pc.h"

namespace tools {

class LiveWindow {
public:
    // The exit status of a run that the user ended by closing its window,
    // as for Ctrl-C: the user, not the program, ended it.
    static constexpr int ClosedStatus = 130;

    // A window for pc's display (pc must outlive this), hidden until the
    // run shows its first picture; nullptr and the reason when there is no
    // window to be had. Prints nothing.
    static std::unique_ptr<LiveWindow> open(sim::SimulatedPc& pc, const std::string& title, int scale,
                                            std::string& reason);
    ~LiveWindow();
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // The run has ended: its last picture stays up, and closing the window
    // no longer stops anything.
    void showEndOfRun();
    // Waits until the user closes the window or presses a key. Returns the
    // status of a stop requested meanwhile (a signal), if any.
    std::optional<int> waitUntilDismissed();

private:
    // What the display shows depends on these alone.
    struct DisplayState {
        uint8_t mode = 0xFF;
        uint8_t page = 0;
        std::array<uint8_t, sim::VideoAdapter::ColorMemoryBytes> memory{};
        bool operator==(const DisplayState&) const = default;
    };

    LiveWindow(sim::SimulatedPc& pc, int scale, const LiveInterface& module) : pc_(pc), scale_(scale), module_(module) {}
    void showIfChanged();
    static void closed(void* self);

    sim::SimulatedPc& pc_;
    const int scale_;
    const LiveInterface& module_;
    LiveModuleWindow* window_ = nullptr;
    std::optional<DisplayState> shown_;
    std::atomic<bool> runEnded_{false};
};

// "pcsim: the demonstration on a colour adapter".
std::string WindowTitle(const std::string& program, const std::string& what, sim::Adapter adapter);

}  // namespace tools
