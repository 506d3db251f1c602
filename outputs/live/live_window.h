// The simulated display in a window while the program runs: the same
// pixels as the screen picture, at the same scale or a smaller one that
// fits the screen, taken as each wait of the run begins and shown by the
// live module at the adapter's refresh rate or less.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "outputs/live/live_interface.h"
#include "outputs/live/window_keys.h"
#include "outputs/picture/screen_picture.h"
#include "platform/sim/simulated_pc.h"

namespace tools {

class LiveWindow {
public:
    // The exit status of a run that the user ended by closing its window,
    // as for Ctrl-C: the user, not the program, ended it.
    static constexpr int ClosedStatus = 130;

    // How the window takes its scale: as given, or the given one unless the
    // window would then not fit the usable screen, and then the largest
    // that fits.
    enum class Scaling { AsGiven, AtMost };

    // A window for pc's display (pc must outlive this), made with the run's
    // first picture; nullptr and the reason when there is no window to be
    // had (no display a person can see). Prints nothing.
    static std::unique_ptr<LiveWindow> open(sim::SimulatedPc& pc, const std::string& title, int scale,
                                            Scaling scaling, std::string& reason);
    ~LiveWindow();
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // The run has ended: its last picture stays up, and closing the window
    // no longer stops anything. A run that stopped before its end gives
    // why (stopped), which the window shows in a bar under the picture.
    // False, with the reason, when the window could not be made after
    // all, or has gone with its display.
    bool showEndOfRun(std::string& reason, const std::string& stopped = "");
    // Whether the user closed the window while the run went on.
    bool closedDuringRun() const { return closedDuringRun_; }
    // The keys typed into the window during the run, for the keyboard.
    sim::KeySource& keys() { return keys_; }

    // Says on standard error, in one line from program, how to end it, and
    // waits until the user closes the window or presses a key in it.
    // Returns the status of a stop requested meanwhile (a signal), if any.
    std::optional<int> waitUntilDismissed(const std::string& program);

private:
    LiveWindow(sim::SimulatedPc& pc, int scale, Scaling scaling, const LiveInterface& module)
        : pc_(pc), scale_(scale), scaling_(scaling), module_(module) {}
    void takeIfChanged();
    void convertPictures();
    Picture windowPicture(const sim::VideoAdapter& video, BlinkPhase blink) const;
    std::optional<std::string> show(const sim::VideoAdapter& video, const std::string& stopped);
    BlinkPhase blinkPhase() const;
    std::chrono::steady_clock::time_point nextBlink() const;
    static void gone(void* self, const char* reason);
    static void typed(void* self, uint8_t scanCode);

    sim::SimulatedPc& pc_;
    const int scale_;
    const Scaling scaling_;
    const LiveInterface& module_;
    LiveModuleWindow* window_ = nullptr;
    int usableWidth_ = 0;
    int usableHeight_ = 0;
    std::atomic<bool> runEnded_{false};
    std::atomic<bool> closedDuringRun_{false};
    WindowKeys keys_;
    // Blinking counts frames of the adapter's monitor from the window's opening.
    std::chrono::steady_clock::time_point opened_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration blinkStep_{};
    std::optional<sim::VideoAdapter> taken_;  // the display as last taken, on the run's thread

    // The run's thread hands copies of the display to a thread that turns
    // them into pictures, so that the run never waits for that.
    std::mutex mutex_;
    std::condition_variable wake_;  // a display to convert, or one converted
    std::optional<sim::VideoAdapter> pending_;
    bool converting_ = false;
    std::optional<std::string> failure_;  // why there is no window (any more)
    std::string stopped_;                 // why the run stopped early, for the bar
    bool quit_ = false;
    std::thread converter_;
};

// "pcsim: the demonstration on a colour adapter".
std::string WindowTitle(const std::string& program, const std::string& what, sim::Adapter adapter);

}  // namespace tools
