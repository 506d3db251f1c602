// Xlib's IO error handler is one for the whole process, so it is set once;
// which thread meets the error tells whose connection broke. Returning from
// the handler is no way out: libX11 then calls the display's exit handler
// (XSetIOErrorExitHandler, from 1.7), which can only be set once a display
// is open, after SDL has already opened its two and used them. Waiting
// inside the handler covers every connection and every moment: the
// thread never returns into SDL or Xlib, whose state for that display is
// then of no further use.
#include "display_connection.h"

#include <X11/Xlib.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "quiet_standard_error.h"

namespace live {

namespace {

struct Watcher {
    pthread_t thread{};
    DisplayLostFunction lost = nullptr;
    void* context = nullptr;
};

// Not thread_local: a module's thread_local is dynamic TLS, which
// LeakSanitizer fails to scan in a thread that never ends.
std::mutex watching;
Watcher watcher;  // the window's thread: one at a time
XIOErrorHandler xlibHandler = nullptr;

Watcher WatcherOfThisThread() {
    std::lock_guard lock(watching);
    return watcher.lost && pthread_equal(watcher.thread, pthread_self()) ? watcher : Watcher{};
}

[[noreturn]] void WaitForTheProcessToEnd() {
    while (true) ::pause();
}

int ConnectionBroke(Display* display) {
    const Watcher watched = WatcherOfThisThread();
    if (!watched.lost) return xlibHandler(display);
    QuietStandardError::EndOnThisThread();  // the program's messages are yet to come
    const std::string reason =
        std::string("the connection to the X display \"") + DisplayString(display) + "\" broke";
    watched.lost(watched.context, reason.c_str());
    WaitForTheProcessToEnd();
}

void BlockBrokenPipes() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

}  // namespace

void WatchDisplayConnection(DisplayLostFunction lost, void* context) {
    static std::once_flag installed;
    std::call_once(installed, [] { xlibHandler = XSetIOErrorHandler(&ConnectionBroke); });
    BlockBrokenPipes();
    std::lock_guard lock(watching);
    watcher = {pthread_self(), lost, context};
}

}  // namespace live
