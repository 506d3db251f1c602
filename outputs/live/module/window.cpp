// Every SDL call of the window happens on its thread: SDL wants video used
// from one thread, and this one never waits for the simulation. A picture
// is presented as soon as it comes, but never sooner than one refresh
// period after the last, and then the newest one that came. The window is
// made with the first picture, at that picture's size, so that the window
// system places it by the size it keeps. When the display goes away, the
// window is gone and the program goes on without it: on X the thread then
// stays inside Xlib's error handler until the process ends (see
// display_connection.h), so the program leaves it there instead of
// waiting for it.
#include "window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "display_connection.h"
#include "quiet_standard_error.h"
#include "scan_codes.h"
#include "sdl_setup.h"

using Clock = std::chrono::steady_clock;

struct LiveModuleWindow {
    LiveModuleWindow(const char* title, Clock::duration refreshPeriod, LiveGoneFunction gone, LiveKeyFunction key,
                     void* context)
        : title(title), refreshPeriod(refreshPeriod), gone(gone), key(key), context(context) {}

    const std::string title;
    const Clock::duration refreshPeriod;
    const LiveGoneFunction gone;
    const LiveKeyFunction key;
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
    SDL_Rect usable{};
    bool made = false;
    std::string failure;  // why there is no window: at the start, at the first picture, or since
    bool dismissed = false;
    bool finished = false;  // the thread has returned
    bool stuck = false;     // the thread stays in Xlib's error handler for good

    std::thread thread;
};

namespace live {

namespace {

constexpr auto EventPollPeriod = std::chrono::milliseconds(10);

// Centred on the usable screen; a window larger than that keeps its top
// left corner, and so its title bar, on it.
SDL_Rect Centred(const SDL_Rect& usable, int width, int height) {
    return {usable.x + std::max(0, (usable.w - width) / 2), usable.y + std::max(0, (usable.h - height) / 2), width,
            height};
}

class WindowThread {
public:
    explicit WindowThread(LiveModuleWindow& shared) : shared_(shared) {}

    void run() {
        WatchDisplayConnection(&DisplayLost, &shared_);
        if (start()) {
            while (true) {
                handleEvents();
                if (!presentAndWait()) break;
            }
            if (window_ && !displayGone_) SDL_DestroyWindow(window_);
        }
        {
            std::lock_guard lock(shared_.mutex);
            shared_.finished = true;
        }
        shared_.changed.notify_all();
    }

private:
    static void DisplayLost(void* self, const char* reason) {
        GoneWith(*static_cast<LiveModuleWindow*>(self), reason, true);
    }

    // The window has gone with its display. The program hears of it only
    // once it has the window (OpenWindow has returned it); it then takes
    // the reason instead of a picture, and nothing waits for a key.
    static void GoneWith(LiveModuleWindow& shared, const std::string& reason, bool stuck) {
        bool programHasIt = false;
        {
            std::lock_guard lock(shared.mutex);
            programHasIt = shared.started && shared.failure.empty();
        }
        if (programHasIt) shared.gone(shared.context, reason.c_str());
        {
            std::lock_guard lock(shared.mutex);
            shared.failure = reason;
            shared.started = true;
            shared.dismissed = true;
            shared.stuck = stuck;
        }
        shared.changed.notify_all();
    }

    // Tells the program whether there is a screen to show the window on.
    bool start() {
        const std::string failure = startVideo();
        {
            std::lock_guard lock(shared_.mutex);
            shared_.started = true;
            shared_.failure = failure;
            shared_.usable = usable_;
        }
        shared_.changed.notify_all();
        return failure.empty();
    }

    // The reason, or an empty string when a person can see a window.
    std::string startVideo() {
        QuietStandardError quiet;
        if (std::string failure = StartSdl(SDL_INIT_VIDEO); !failure.empty()) return failure;
        const char* current = SDL_GetCurrentVideoDriver();
        const std::string driver = current ? current : "";
        std::string failure;
        if (IsUnaskedStandIn(driver.c_str(), {"offscreen", "dummy"}, SDL_HINT_VIDEODRIVER)) {
            failure = "no display: SDL offers only its \"" + driver + "\" video driver";
        } else if (SDL_GetNumVideoDisplays() < 1) {
            failure = "no display: SDL's \"" + driver + "\" video driver finds none";
        } else if (SDL_GetDisplayUsableBounds(0, &usable_) != 0) {
            failure = "no display: " + SdlFailure();
        }
        if (!failure.empty()) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return failure;
    }

    // Standard error stays the program's here: the run goes on meanwhile,
    // and SDL has already found its display.
    bool makeWindow() {
        const SDL_Rect place = Centred(usable_, width_, height_);
        window_ = SDL_CreateWindow(shared_.title.c_str(), place.x, place.y, place.w, place.h, 0);
        {
            std::lock_guard lock(shared_.mutex);
            shared_.made = window_ != nullptr;
            if (!window_) {
                shared_.failure = SdlFailure();
                shared_.dismissed = true;  // nothing to wait for
            }
        }
        shared_.changed.notify_all();
        return window_ != nullptr;
    }

    // A picture of another size (a program that changes the mode): the
    // window takes it, centred again.
    void fitPicture() {
        int shownWidth = 0;
        int shownHeight = 0;
        SDL_GetWindowSize(window_, &shownWidth, &shownHeight);
        if (shownWidth == width_ && shownHeight == height_) return;
        const SDL_Rect place = Centred(usable_, width_, height_);
        SDL_SetWindowSize(window_, place.w, place.h);
        SDL_SetWindowPosition(window_, place.x, place.y);
    }

    // SDL follows a close with a quit; a quit alone is how SDL's Wayland
    // driver tells that the compositor has gone.
    void handleEvents() {
        SDL_Event event;
        while (!displayGone_ && SDL_PollEvent(&event)) {
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
                closeSeen_ = true;
                dismiss(true);
            } else if (event.type == SDL_QUIT && !closeSeen_) {
                displayGone_ = true;
                GoneWith(shared_, "the display went away", false);
            } else if (event.type == SDL_WINDOWEVENT) {
                redraw_ = true;  // shown, exposed or resized: draw the picture again
            } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
                typed(event.key);
            }
        }
    }

    // During the run a key is the program's, press and release; once the
    // window waits to be dismissed, a press dismisses it.
    void typed(const SDL_KeyboardEvent& key) {
        bool dismissing = false;
        {
            std::lock_guard lock(shared_.mutex);
            dismissing = shared_.keysDismiss;
        }
        if (dismissing) {
            if (key.type == SDL_KEYDOWN) dismiss(false);
            return;
        }
        const bool control = (key.keysym.mod & KMOD_CTRL) != 0;
        const ScanCodes codes = ScanCodesOf(key.keysym.scancode, key.type == SDL_KEYDOWN, control);
        for (int i = 0; i < codes.count; ++i) shared_.key(shared_.context, codes.bytes[i]);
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
            shared_.gone(shared_.context, nullptr);
        }
    }

    // Returns false when the program closes the window, when it could not
    // be made, or when it has gone with its display.
    bool presentAndWait() {
        if (displayGone_) return false;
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
        if (redraw_ && width_ > 0 && !draw()) return false;
        redraw_ = false;
        lock.lock();
        auto wake = Clock::now() + EventPollPeriod;
        if (shared_.fresh) wake = std::min(wake, lastPresent_ + shared_.refreshPeriod);
        shared_.changed.wait_until(lock, wake, [&] { return shared_.quit; });
        return !shared_.quit;
    }

    // False when the window could not be made.
    bool draw() {
        if (!window_ && !makeWindow()) return false;
        fitPicture();
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return true;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        const int across = std::min(surface->w, width_);
        const int down = std::min(surface->h, height_);
        SDL_ConvertPixels(across, down, SDL_PIXELFORMAT_RGB24, picture_.data(), width_ * 3,
                          surface->format->format, surface->pixels, surface->pitch);
        SDL_UpdateWindowSurface(window_);
        return true;
    }

    LiveModuleWindow& shared_;
    SDL_Rect usable_{};
    SDL_Window* window_ = nullptr;
    std::vector<uint8_t> picture_;
    int width_ = 0;
    int height_ = 0;
    bool redraw_ = false;
    bool closedTold_ = false;
    bool closeSeen_ = false;
    bool displayGone_ = false;
    Clock::time_point lastPresent_{};
};

// Waits for the thread to return, or to stay in Xlib for good: that one is
// left where it is, with the window's state, until the process ends.
void EndThread(LiveModuleWindow* window, std::unique_lock<std::mutex>& lock) {
    window->changed.wait(lock, [&] { return window->finished || window->stuck; });
    if (window->stuck) {
        window->thread.detach();
        return;
    }
    lock.unlock();
    window->thread.join();
    delete window;
}

}  // namespace

LiveModuleWindow* OpenWindow(const char* title, int refreshHz, LiveGoneFunction gone, LiveKeyFunction key,
                             void* context, int* usableWidth, int* usableHeight, char* reason, size_t reasonSize) {
    const Clock::duration period = std::chrono::seconds(1) / (refreshHz > 0 ? refreshHz : 60);
    auto* window = new LiveModuleWindow(title, period, gone, key, context);
    window->thread = std::thread([window] { WindowThread(*window).run(); });
    std::unique_lock lock(window->mutex);
    window->changed.wait(lock, [&] { return window->started; });
    if (window->failure.empty()) {
        *usableWidth = window->usable.w;
        *usableHeight = window->usable.h;
        return window;
    }
    CopyReason(window->failure, reason, reasonSize);
    EndThread(window, lock);
    return nullptr;
}

int ShowPicture(LiveModuleWindow* window, const uint8_t* rgb, int width, int height, char* reason,
                size_t reasonSize) {
    std::unique_lock lock(window->mutex);
    window->picture.assign(rgb, rgb + static_cast<std::size_t>(width) * height * 3);
    window->width = width;
    window->height = height;
    window->fresh = true;
    window->changed.notify_all();
    window->changed.wait(lock, [&] { return window->made || !window->failure.empty(); });
    if (window->failure.empty()) return 1;
    CopyReason(window->failure, reason, reasonSize);
    return 0;
}

int WaitDismissed(LiveModuleWindow* window, int timeoutMs) {
    std::unique_lock lock(window->mutex);
    window->keysDismiss = true;
    window->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return window->dismissed; });
    return window->dismissed ? 1 : 0;
}

void CloseWindow(LiveModuleWindow* window) {
    std::unique_lock lock(window->mutex);
    window->quit = true;
    window->changed.notify_all();
    EndThread(window, lock);
}

}  // namespace live
