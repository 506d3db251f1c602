// The display changes only while the program runs between waits, and a
// wait does not change it; so the display taken as a wait begins is the
// screen for the whole wait, and nothing here depends on how long a wait
// or a unit is. The display is taken only when it has changed.
#include "outputs/live/live_window.h"

#include <vector>

#include "outputs/live/live_module.h"
#include "outputs/picture/screen_picture.h"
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

bool SameDisplay(const sim::VideoAdapter& a, const sim::VideoAdapter& b) {
    return a.mode() == b.mode() && a.activePage() == b.activePage() && a.memory() == b.memory();
}

}  // namespace

std::unique_ptr<LiveWindow> LiveWindow::open(sim::SimulatedPc& pc, const std::string& title, int scale,
                                             std::string& reason) {
    const LiveInterface* module = LoadLiveModule(reason);
    if (!module) return nullptr;
    std::unique_ptr<LiveWindow> live(new LiveWindow(pc, scale, *module));
    char failure[256] = "";
    live->window_ = module->open_window(title.c_str(), RefreshRate(pc.config().adapter), &LiveWindow::closed,
                                        live.get(), failure, sizeof failure);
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

void LiveWindow::convertPictures() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return quit_ || pending_; });
        if (quit_) return;
        const sim::VideoAdapter video = *pending_;
        pending_.reset();
        lock.unlock();
        const Picture picture = Enlarge(CaptureScreen(video), scale_);
        const std::vector<uint8_t> rgb = RgbBytes(picture);
        module_.show_picture(window_, rgb.data(), picture.width, picture.height);
        lock.lock();
    }
}

void LiveWindow::showEndOfRun() {
    runEnded_ = true;
    takeIfChanged();
}

std::optional<int> LiveWindow::waitUntilDismissed() {
    while (!module_.wait_dismissed(window_, DismissalPollMs)) {
        if (const auto status = sim::StopRequested()) return status;
    }
    return std::nullopt;
}

void LiveWindow::closed(void* self) {
    if (!static_cast<LiveWindow*>(self)->runEnded_) sim::RequestStop(ClosedStatus);
}

std::string WindowTitle(const std::string& program, const std::string& what, sim::Adapter adapter) {
    const char* adapterName = adapter == sim::Adapter::Monochrome ? "a monochrome adapter" : "a colour adapter";
    return program + ": " + what + " on " + adapterName;
}

}  // namespace tools
