// A real X server of the test's own (Xvfb, on a display number it picks
// itself), and what a test does to the windows on it: find one by its
// title, read its pixels, press a key in it, close it as a window manager
// would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "outputs/picture/screen_picture.h"

namespace testing_support {

class XvfbServer {
public:
    XvfbServer();   // returns once the server accepts clients
    ~XvfbServer();  // stops it
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; }  // ":N"

private:
    pid_t pid_ = -1;
    std::string display_;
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
    tools::Picture pixels(unsigned long window);
    void pressKey(unsigned long window);
    void close(unsigned long window);

private:
    void* display_;
};

}  // namespace testing_support
