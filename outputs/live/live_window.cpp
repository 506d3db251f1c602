// The display changes only while the program runs between waits, and a
// wait does not change it; so the display taken as a wait begins is the
// screen for the whole wait, and nothing here depends on how long a wait
// or a unit is. The display is taken only when it has changed.
#include "outputs/live/live_window.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "outputs/live/live_module.h"
#include "outputs/live/stop_bar.h"
#include "platform/sim/devices/beam_timing.h"
#include "platform/sim/run_stop.h"

namespace tools {

namespace {

// The monitors' vertical rates: about 60 Hz on a colour adapter, 50 Hz on
// the monochrome one.
int RefreshRate(sim::Adapter adapter) { return adapter == sim::Adapter::Monochrome ? 50 : 60; }

std::vector<uint8_t> RgbBytes(const Picture& picture) {
    std::vector<uint8_t> bytes;
    bytes.reserve(picture.pixels.size() * 3);
    for (const Rgb& pixel : picture.pixels) {
        bytes.push_back(pixel.red);
        bytes.push_back(pixel.green);
        bytes.push_back(pixel.blue);
    }
    return bytes;
}

constexpr int DismissalPollMs = 50;

// The adapters blink the cursor every 8 frames (on for 8, off for 8) and
// blinking characters every 16, counting their monitor's frames.
constexpr int FramesPerBlinkStep = 8;

std::chrono::steady_clock::duration BlinkStep(sim::Adapter adapter) {
    const sim::BeamTiming& beam = adapter == sim::Adapter::Monochrome ? sim::MonochromeBeam : sim::ColourBeam;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(FramesPerBlinkStep / beam.frameRateHz()));
}

// The largest scale at which a picture of width x height pixels at scale 1
// fits the usable screen; at least 1.
int FittingScale(int width, int height, int usableWidth, int usableHeight) {
    return std::max(1, std::min(usableWidth / width, usableHeight / height));
}

bool SameDisplay(const sim::VideoAdapter& a, const sim::VideoAdapter& b) {
    return a.mode() == b.mode() && a.activePage() == b.activePage() && a.registers() == b.registers() &&
           a.memory() == b.memory();
}

}  // namespace

std::unique_ptr<LiveWindow> LiveWindow::open(sim::SimulatedPc& pc, const std::string& title, int scale,
                                             Scaling scaling, std::string& reason) {
    const LiveInterface* module = LoadLiveModule(reason);
    if (!module) return nullptr;
    std::unique_ptr<LiveWindow> live(new LiveWindow(pc, scale, scaling, *module));
    live->blinkStep_ = BlinkStep(pc.config().adapter);
    char failure[256] = "";
    live->window_ = module->open_window(title.c_str(), RefreshRate(pc.config().adapter), &LiveWindow::gone,
                                        &LiveWindow::typed, live.get(), &live->usableWidth_, &live->usableHeight_,
                                        failure, sizeof failure);
    if (!live->window_) {
        reason = failure;
        return nullptr;
    }
    live->converter_ = std::thread([window = live.get()] { window->convertPictures(); });
    pc.clock().setWaitListener([window = live.get()] { window->takeIfChanged(); });
    return live;
}

LiveWindow::~LiveWindow() {
    if (!window_) return;
    pc_.clock().setWaitListener(nullptr);
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    converter_.join();
    module_.close_window(window_);
}

// A copy of the adapter is about 16 KB; comparing and copying it takes
// microseconds, where making the picture takes milliseconds.
void LiveWindow::takeIfChanged() {
    const sim::VideoAdapter& video = pc_.video();
    if (taken_ && SameDisplay(*taken_, video)) return;
    taken_ = video;
    {
        std::lock_guard lock(mutex_);
        pending_ = video;
    }
    wake_.notify_all();
}

// A display with something that blinks is shown again at each step of the
// blinking, until another comes.
void LiveWindow::convertPictures() {
    std::unique_lock lock(mutex_);
    std::optional<sim::VideoAdapter> shown;
    while (true) {
        const bool blinks = shown && !failure_ && HasBlinking(*shown);
        const auto due = [&] { return quit_ || pending_; };
        if (blinks) {
            wake_.wait_until(lock, nextBlink(), due);
        } else {
            wake_.wait(lock, due);
        }
        if (quit_) return;
        if (pending_) {
            shown = std::move(pending_);
            pending_.reset();
        }
        const sim::VideoAdapter video = *shown;
        if (!failure_) {  // else there is no window to show it in
            converting_ = true;
            const std::string stopped = stopped_;
            lock.unlock();
            std::optional<std::string> failure = show(video, stopped);
            lock.lock();
            converting_ = false;
            if (!failure_) failure_ = std::move(failure);  // the window may have gone meanwhile
            if (failure_) keys_.windowGone();
        }
        wake_.notify_all();  // for showEndOfRun
    }
}

BlinkPhase LiveWindow::blinkPhase() const {
    const auto step = (std::chrono::steady_clock::now() - opened_) / blinkStep_;
    return {.cursor = step % 2 == 0, .characters = step / 2 % 2 == 0};
}

std::chrono::steady_clock::time_point LiveWindow::nextBlink() const {
    const auto step = (std::chrono::steady_clock::now() - opened_) / blinkStep_;
    return opened_ + (step + 1) * blinkStep_;
}

Picture LiveWindow::windowPicture(const sim::VideoAdapter& video, BlinkPhase blink) const {
    const Picture screen = CaptureScreen(video, blink);
    const Picture picture = Enlarge(screen, scale_);
    if (scaling_ == Scaling::AsGiven) return picture;
    const int fitting = FittingScale(picture.width / scale_, picture.height / scale_, usableWidth_, usableHeight_);
    return fitting < scale_ ? Enlarge(screen, fitting) : picture;
}

// The reason when the window could not be made.
std::optional<std::string> LiveWindow::show(const sim::VideoAdapter& video, const std::string& stopped) {
    Picture picture = windowPicture(video, blinkPhase());
    if (!stopped.empty()) picture = WithStopBar(picture, "Stopped: " + stopped);
    const std::vector<uint8_t> rgb = RgbBytes(picture);
    char failure[256] = "";
    if (module_.show_picture(window_, rgb.data(), picture.width, picture.height, failure, sizeof failure)) {
        return std::nullopt;
    }
    return failure;
}

bool LiveWindow::showEndOfRun(std::string& reason, const std::string& stopped) {
    runEnded_ = true;
    takeIfChanged();
    std::unique_lock lock(mutex_);
    if (!stopped.empty()) {  // the screen again, with the bar
        stopped_ = stopped;
        if (!pending_) pending_ = *taken_;
        wake_.notify_all();
    }
    wake_.wait(lock, [&] { return !pending_ && !converting_; });
    if (!failure_) return true;
    reason = *failure_;
    return false;
}

// Keys dismiss the window from the first wait on: the line comes after
// it, so that any key pressed once the line is there counts.
std::optional<int> LiveWindow::waitUntilDismissed(const std::string& program) {
    if (module_.wait_dismissed(window_, 0)) return std::nullopt;
    std::cerr << program << ": the run has ended; close the window or press a key in it to exit" << std::endl;
    while (!module_.wait_dismissed(window_, DismissalPollMs)) {
        if (const auto status = sim::StopRequested()) return status;
    }
    return std::nullopt;
}

// Closed by the user, the run ends as for Ctrl-C; gone with its display,
// the run goes on, and showEndOfRun tells why there is no window.
void LiveWindow::gone(void* self, const char* reason) {
    auto& window = *static_cast<LiveWindow*>(self);
    window.keys_.windowGone();
    if (!reason) {
        if (!window.runEnded_) {
            window.closedDuringRun_ = true;
            sim::RequestStop(ClosedStatus);
        }
        return;
    }
    {
        std::lock_guard lock(window.mutex_);
        if (!window.failure_) window.failure_ = reason;
    }
    window.wake_.notify_all();
}

void LiveWindow::typed(void* self, uint8_t scanCode) { static_cast<LiveWindow*>(self)->keys_.type(scanCode); }

std::string WindowTitle(const std::string& program, const std::string& what, sim::Adapter adapter) {
    const char* adapterName = adapter == sim::Adapter::Monochrome ? "a monochrome adapter" : "a colour adapter";
    return program + ": " + what + " on " + adapterName;
}

}  // namespace tools
