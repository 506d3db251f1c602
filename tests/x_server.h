// A real X server of the test's own (Xvfb, on a display number it picks
// itself) with the screen of a small laptop, and what a test does to the
// windows on it: find one by its title, read its place and its pixels,
// press a key in it, close it as a window manager would, kill its client
// as xkill does.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>

#include "outputs/picture/screen_picture.h"

namespace testing_support {

class XvfbServer {
public:
    static constexpr int ScreenWidth = 1024;
    static constexpr int ScreenHeight = 768;

    XvfbServer();   // returns once the server accepts clients
    ~XvfbServer();  // stops it
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; }  // ":N"
    // Ends the server now, as when the window system goes away.
    void stop();

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A window's place on the screen: its top left corner and its size.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowPlace&) const = default;
};

class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // A shown top-level window whose title is title, as soon as there is one.
    std::optional<unsigned long> findWindow(const std::string& title, std::chrono::milliseconds timeout);
    bool anyWindowShown();
    WindowPlace place(unsigned long window);
    tools::Picture pixels(unsigned long window);
    // Presses and releases a key in the window: space, or the key of an X keysym.
    void pressKey(unsigned long window);
    void pressKey(unsigned long window, unsigned long keysym);
    // Presses the keys in order, then releases them the other way round.
    void pressKeys(unsigned long window, std::initializer_list<unsigned long> keysyms);
    void close(unsigned long window);
    // Breaks the connection of the client that made the window, as xkill does.
    void killClient(unsigned long window);
    // Closes this client's own connection: before the server is stopped,
    // as Xlib ends a program whose server has gone.
    void disconnect();

private:
    void* display_;
};

}  // namespace testing_support
