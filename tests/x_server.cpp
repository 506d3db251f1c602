/*
 * Starts a private Xvfb as a child process and drives the windows on it through Xlib. The server
 * object learns its display number through a pipe and owns the child until stop() has reaped it; a
 * client object holds one Xlib connection, opened with that display's name. Searches walk the root
 * window's children, and the ids they yield go into the calls that measure, capture, type into or
 * close a window. A window may vanish between two calls, so the queries check their results, while
 * the senders report nothing back.
 */
#include "x_server.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testing_support {

namespace {

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

// Windows come and go while a test looks at them (SDL makes short-lived
// ones, pcsim ends as a key reaches it); a request about a window that has
// just gone fails, which is no reason to end the test program as Xlib's
// default handler does. The functions below check what they get.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

// Xvfb writes its display number to the pipe once it listens.
XvfbServer::XvfbServer() {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    const std::string screen = std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24";
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // The child either becomes Xvfb or leaves through _exit(127), so it never returns into the
    // test program's code or runs its exit handlers.
    if (pid_ == 0) {
        ::close(pipeEnds[0]);
        const int quiet = ::open("/dev/null", O_WRONLY);  // its start-up notes
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        // The write end stays open across exec, so its descriptor number is all Xvfb needs to find
        // the pipe.
        const std::string fd = std::to_string(pipeEnds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // With the parent's own write end closed, a child that dies early brings the read to end of
    // file instead of blocking it for good. The number is then still empty, which is how a failed
    // start shows. Reading "7\n" gives display ":7".
    std::string number;
    char c;
    while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipeEnds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start (is it installed?)");
    display_ = ":" + number;
}

XvfbServer::~XvfbServer() { stop(); }

void XvfbServer::stop() {
    // A pid of -1 means there is no child left, so the destructor may follow an explicit stop()
    // without signalling some other process.
    if (pid_ < 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

XClient::XClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (!display_) throw std::runtime_error("cannot connect to X display " + display);
    // The handler holds for the whole process, not just this connection. It covers failed requests
    // only: a lost connection goes to Xlib's separate I/O error handler.
    XSetErrorHandler(&IgnoreError);
}

XClient::~XClient() { disconnect(); }

void XClient::disconnect() {
    if (display_) XCloseDisplay(AsDisplay(display_));
    display_ = nullptr;
}

namespace {

std::vector<Window> ShownTopLevelWindows(Display* display) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> shown;
    // Only direct children of the root are listed, so a window nested inside another is not found.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return shown;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
            shown.push_back(children[i]);
        }
    }
    if (children) XFree(children);
    return shown;
}

std::string Title(Display* display, Window window) {
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name) return "";
    std::string title = name;
    XFree(name);
    return title;
}

}  // namespace

std::optional<unsigned long> XClient::findWindow(const std::string& title, std::chrono::milliseconds timeout) {
    const auto limit = std::chrono::steady_clock::now() + timeout;
    // The clock is checked before each look, so a timeout of zero returns nullopt without looking
    // at all.
    while (std::chrono::steady_clock::now() < limit) {
        for (Window window : ShownTopLevelWindows(AsDisplay(display_))) {
            if (Title(AsDisplay(display_), window) == title) return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

bool XClient::anyWindowShown() { return !ShownTopLevelWindows(AsDisplay(display_)).empty(); }

WindowPlace XClient::place(unsigned long window) {
    Display* display = AsDisplay(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) throw std::runtime_error("the window has gone");
    int x = 0, y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent window, so the window's own origin
    // is translated to root coordinates instead.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

tools::Picture XClient::pixels(unsigned long window) {
    Display* display = AsDisplay(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) throw std::runtime_error("the window has gone");
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("XGetImage failed");
    tools::Picture picture{attributes.width, attributes.height, {}};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Pixels are appended row by row from the top. The shifts expect eight bits per
            // channel with red highest: 0x336699 gives red 0x33, green 0x66 and blue 0x99.
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.pixels.push_back({static_cast<uint8_t>((pixel & image->red_mask) >> 16),
                                      static_cast<uint8_t>((pixel & image->green_mask) >> 8),
                                      static_cast<uint8_t>(pixel & image->blue_mask)});
        }
    }
    XDestroyImage(image);
    return picture;
}

void XClient::pressKey(unsigned long window) { pressKey(window, XK_space); }

void XClient::pressKey(unsigned long window, unsigned long keysym) { pressKeys(window, {keysym}); }

void XClient::pressKeys(unsigned long window, std::initializer_list<unsigned long> keysyms) {
    Display* display = AsDisplay(display_);
    XKeyEvent key{};
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.same_screen = True;
    const auto send = [&](unsigned long keysym, int type) {
        key.type = type;
        key.keycode = XKeysymToKeycode(display, keysym);
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&key));
    };
    for (unsigned long keysym : keysyms) send(keysym, KeyPress);
    // Going backwards nests the keys as a hand would: {Control, C} sends Control down, C down, C
    // up, Control up.
    for (auto keysym = std::rbegin(keysyms); keysym != std::rend(keysyms); ++keysym) send(*keysym, KeyRelease);
    XFlush(display);
}

// What a window manager sends when its close button is pressed.
void XClient::close(unsigned long window) {
    Display* display = AsDisplay(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

void XClient::killClient(unsigned long window) {
    Display* display = AsDisplay(display_);
    XKillClient(display, window);
    // Waits until the server has handled the kill request, where a flush would only send it.
    XSync(display, False);
}

}  // namespace testing_support
