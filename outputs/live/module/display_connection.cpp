// Xlib's IO error handler is one for the whole process, so it is set once;
// which thread meets the error tells whose connection broke. Returning from
// the handler is no way out: libX11 then calls the display's exit handler
// (XSetIOErrorExitHandler, from 1.8), which can only be set once a display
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

namespace live {

namespace {

struct Watcher {
    DisplayLostFunction lost = nullptr;
    void* context = nullptr;
};

thread_local Watcher watcher;
XIOErrorHandler xlibHandler = nullptr;

[[noreturn]] void WaitForTheProcessToEnd() {
    while (true) ::pause();
}

int ConnectionBroke(Display* display) {
    if (!watcher.lost) return xlibHandler(display);
    const std::string reason =
        std::string("the connection to the X display \"") + DisplayString(display) + "\" broke";
    watcher.lost(watcher.context, reason.c_str());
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
    watcher = {lost, context};
}

}  // namespace live
