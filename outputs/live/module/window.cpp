// Every SDL call of the window happens on its thread: SDL wants video used
// from one thread, and this one never waits for the simulation. A picture
// is presented as soon as it comes, but never sooner than one refresh
// period after the last, and then the newest one that came.
#include "window.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quiet_standard_error.h"
#include "sdl_setup.h"

using Clock = std::chrono::steady_clock;

struct LiveModuleWindow {
    LiveModuleWindow(const char* title, Clock::duration refreshPeriod, LiveClosedFunction closed, void* context)
        : title(title), refreshPeriod(refreshPeriod), closed(closed), context(context) {}

    const std::string title;
    const Clock::duration refreshPeriod;
    const LiveClosedFunction closed;
    void* const context;

    std::mutex mutex;
    std::condition_variable changed;
    // From the program.
    std::vector<uint8_t> picture;
    int width = 0;
    int height = 0;
    bool fresh = false;
    bool keysDismiss = false;
    bool quit = false;
    // From the window's thread.
    bool started = false;
    std::string failure;
    bool dismissed = false;

    std::thread thread;
};

namespace live {

namespace {

constexpr auto EventPollPeriod = std::chrono::milliseconds(10);

class WindowThread {
public:
    explicit WindowThread(LiveModuleWindow& shared) : shared_(shared) {}

    void run() {
        if (!start()) return;
        while (true) {
            handleEvents();
            if (!presentAndWait()) break;
        }
        SDL_DestroyWindow(window_);
    }

private:
    // Tells the program whether the window could be made.
    bool start() {
        const std::string failure = makeWindow();
        {
            std::lock_guard lock(shared_.mutex);
            shared_.started = true;
            shared_.failure = failure;
        }
        shared_.changed.notify_all();
        return failure.empty();
    }

    // The reason, or an empty string once the window exists.
    std::string makeWindow() {
        QuietStandardError quiet;
        if (std::string failure = StartSdl(SDL_INIT_VIDEO); !failure.empty()) return failure;
        window_ = SDL_CreateWindow(shared_.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 200,
                                   SDL_WINDOW_HIDDEN);
        return window_ ? "" : SdlFailure();
    }

    void handleEvents() {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
                dismiss(true);
            } else if (event.type == SDL_WINDOWEVENT) {
                redraw_ = true;  // shown, exposed or resized: draw the picture again
            } else if (event.type == SDL_KEYDOWN) {
                dismiss(false);
            }
        }
    }

    void dismiss(bool closing) {
        bool tell = false;
        {
            std::lock_guard lock(shared_.mutex);
            if (!closing && !shared_.keysDismiss) return;
            tell = closing && !closedTold_;
            shared_.dismissed = true;
        }
        shared_.changed.notify_all();
        if (tell) {
            closedTold_ = true;
            shared_.closed(shared_.context);
        }
    }

    // Returns false when the program closes the window.
    bool presentAndWait() {
        std::unique_lock lock(shared_.mutex);
        const auto now = Clock::now();
        if (shared_.fresh && now >= lastPresent_ + shared_.refreshPeriod) {
            picture_.swap(shared_.picture);
            width_ = shared_.width;
            height_ = shared_.height;
            shared_.fresh = false;
            lastPresent_ = now;
            redraw_ = true;
        }
        lock.unlock();
        if (redraw_ && width_ > 0) draw();
        redraw_ = false;
        lock.lock();
        auto wake = Clock::now() + EventPollPeriod;
        if (shared_.fresh) wake = std::min(wake, lastPresent_ + shared_.refreshPeriod);
        shared_.changed.wait_until(lock, wake, [&] { return shared_.quit; });
        return !shared_.quit;
    }

    void draw() {
        int shownWidth = 0;
        int shownHeight = 0;
        SDL_GetWindowSize(window_, &shownWidth, &shownHeight);
        if (shownWidth != width_ || shownHeight != height_) SDL_SetWindowSize(window_, width_, height_);
        if (SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN) SDL_ShowWindow(window_);
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        const int across = std::min(surface->w, width_);
        const int down = std::min(surface->h, height_);
        SDL_ConvertPixels(across, down, SDL_PIXELFORMAT_RGB24, picture_.data(), width_ * 3,
                          surface->format->format, surface->pixels, surface->pitch);
        SDL_UpdateWindowSurface(window_);
    }

    LiveModuleWindow& shared_;
    SDL_Window* window_ = nullptr;
    std::vector<uint8_t> picture_;
    int width_ = 0;
    int height_ = 0;
    bool redraw_ = false;
    bool closedTold_ = false;
    Clock::time_point lastPresent_{};
};

}  // namespace

LiveModuleWindow* OpenWindow(const char* title, int refreshHz, LiveClosedFunction closed, void* context, char* reason,
                       size_t reasonSize) {
    const Clock::duration period = std::chrono::seconds(1) / (refreshHz > 0 ? refreshHz : 60);
    auto* window = new LiveModuleWindow(title, period, closed, context);
    window->thread = std::thread([window] { WindowThread(*window).run(); });
    std::unique_lock lock(window->mutex);
    window->changed.wait(lock, [&] { return window->started; });
    if (window->failure.empty()) return window;
    CopyReason(window->failure, reason, reasonSize);
    lock.unlock();
    window->thread.join();
    delete window;
    return nullptr;
}

void ShowPicture(LiveModuleWindow* window, const uint8_t* rgb, int width, int height) {
    {
        std::lock_guard lock(window->mutex);
        window->picture.assign(rgb, rgb + static_cast<std::size_t>(width) * height * 3);
        window->width = width;
        window->height = height;
        window->fresh = true;
    }
    window->changed.notify_all();
}

int WaitDismissed(LiveModuleWindow* window, int timeoutMs) {
    std::unique_lock lock(window->mutex);
    window->keysDismiss = true;
    window->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return window->dismissed; });
    return window->dismissed ? 1 : 0;
}

void CloseWindow(LiveModuleWindow* window) {
    {
        std::lock_guard lock(window->mutex);
        window->quit = true;
    }
    window->changed.notify_all();
    window->thread.join();
    delete window;
}

}  // namespace live
