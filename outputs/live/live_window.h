// The simulated display in a window while the program runs: the same
// pixels as the screen picture, at the same scale, taken as each wait of
// the run begins and shown by the live module at the adapter's refresh
// rate or less.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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
    LiveWindow(sim::SimulatedPc& pc, int scale, const LiveInterface& module) : pc_(pc), scale_(scale), module_(module) {}
    void takeIfChanged();
    void convertPictures();
    static void closed(void* self);

    sim::SimulatedPc& pc_;
    const int scale_;
    const LiveInterface& module_;
    LiveModuleWindow* window_ = nullptr;
    std::atomic<bool> runEnded_{false};
    std::optional<sim::VideoAdapter> taken_;  // the display as last taken, on the run's thread

    // The run's thread hands copies of the display to a thread that turns
    // them into pictures, so that the run never waits for that.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<sim::VideoAdapter> pending_;
    bool quit_ = false;
    std::thread converter_;
};

// "pcsim: the demonstration on a colour adapter".
std::string WindowTitle(const std::string& program, const std::string& what, sim::Adapter adapter);

}  // namespace tools
