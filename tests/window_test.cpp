// The window of the display on a real X server (Xvfb, one per test):
// real-time runs of pcsim, so each takes the 13 s of the melody or less;
// CTest runs them side by side. The live sound goes to SDL's dummy device.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "child_process.h"
#include "outputs/picture/png_picture.h"
#include "x_server.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::FileBytes;
using testing_support::ScratchFolder;
using testing_support::XClient;
using testing_support::XvfbServer;

constexpr auto WindowAppears = 10s;
constexpr auto RunEnds = 40s;  // the 13 s melody, with room for a loaded machine
const std::string ColourTitle = "pcsim: the demonstration on a colour adapter";
const std::string MonochromeTitle = "pcsim: the demonstration on a monochrome adapter";

// The report of a --fast run, which the real-time runs must print too.
std::string FastReport(const ScratchFolder& scratch, const std::vector<std::string>& options) {
    std::vector<std::string> command{PCSIM_PATH, "--fast"};
    command.insert(command.end(), options.begin(), options.end());
    ChildProcess fast(command, {}, scratch / "fast.out", scratch / "fast.err");
    EXPECT_EQ(fast.wait(10s), 0);
    return FileBytes(scratch / "fast.out");
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

bool WaitFor(const std::string& path, std::chrono::milliseconds timeout) {
    const auto limit = std::chrono::steady_clock::now() + timeout;
    while (!Exists(path)) {
        if (std::chrono::steady_clock::now() >= limit) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::size_t DifferingPixels(const tools::Picture& a, const tools::Picture& b) {
    if (a.width != b.width || a.height != b.height) return a.pixels.size() + b.pixels.size();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) differing += !(a.pixels[i] == b.pixels[i]);
    return differing;
}

bool IsBlank(const tools::Picture& picture) {
    for (const tools::Rgb& pixel : picture.pixels) {
        if (!(pixel == tools::Rgb{})) return false;
    }
    return true;
}

class WindowTest : public ::testing::Test {
protected:
    ChildProcess::Environment onDisplay() const {
        return {{"DISPLAY", server_.display()}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_AUDIODRIVER", "dummy"}};
    }
    std::unique_ptr<ChildProcess> startPcsim(const std::vector<std::string>& options,
                                             const ChildProcess::Environment& environment) {
        std::vector<std::string> command{PCSIM_PATH};
        command.insert(command.end(), options.begin(), options.end());
        return std::make_unique<ChildProcess>(command, environment, scratch_ / "run.out", scratch_ / "run.err");
    }

    ScratchFolder scratch_;
    XvfbServer server_;
    XClient client_{server_.display()};
};

struct WindowCase {
    std::vector<std::string> options;
    std::string title;
};

void PrintTo(const WindowCase& windowCase, std::ostream* out) { *out << windowCase.title; }

class WindowPicture : public WindowTest, public ::testing::WithParamInterface<WindowCase> {};

// The window during the melody and at the end against --screen's PNG of
// the same run, pixel for pixel; a key pressed during the run changes
// nothing, one pressed after it ends pcsim.
TEST_P(WindowPicture, ShowsTheScreenPngOfTheRunDuringAndAfterIt) {
    const std::string report = FastReport(scratch_, GetParam().options);
    std::vector<std::string> options = GetParam().options;
    options.insert(options.end(), {"--screen", scratch_ / "screen.png"});
    auto pcsim = startPcsim(options, onDisplay());

    const auto window = client_.findWindow(GetParam().title, WindowAppears);
    ASSERT_TRUE(window) << "no window titled '" << GetParam().title << "'";
    client_.pressKey(*window);
    // While the melody plays, the screen is already the one the run ends
    // with: everything is drawn before the first wait.
    tools::Picture duringTheRun = client_.pixels(*window);
    for (int attempt = 0; attempt < 100 && IsBlank(duringTheRun); ++attempt) {
        std::this_thread::sleep_for(20ms);
        duringTheRun = client_.pixels(*window);
    }
    EXPECT_FALSE(Exists(scratch_ / "screen.png"));
    ASSERT_TRUE(WaitFor(scratch_ / "screen.png", RunEnds)) << "the run did not end";
    const tools::Picture png = tools::ReadPng(scratch_ / "screen.png");
    ASSERT_GT(png.width, 0);
    EXPECT_EQ(DifferingPixels(duringTheRun, png), 0u);
    // The last picture reaches the window within a refresh or two.
    const auto shown = client_.findWindow(GetParam().title, WindowAppears);
    ASSERT_TRUE(shown);
    std::size_t differing = 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        differing = DifferingPixels(client_.pixels(*shown), png);
        if (differing == 0) break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_TRUE(pcsim->running()) << "the window must wait for a key after the run";

    client_.pressKey(*shown);
    EXPECT_EQ(pcsim->wait(5s), 0);
    EXPECT_EQ(FileBytes(scratch_ / "run.out"), report);
    EXPECT_EQ(FileBytes(scratch_ / "run.err"), "");
}

INSTANTIATE_TEST_SUITE_P(Adapters, WindowPicture,
                         ::testing::Values(WindowCase{{}, ColourTitle},
                                           WindowCase{{"--display", "mono", "--scale", "1"}, MonochromeTitle}),
                         [](const auto& info) { return info.index == 0 ? "Colour" : "MonochromeScale1"; });

// Closing the window during the run ends it with 130 and leaves no file
// half-written: the picture and the sound are absent, no temporary remains.
TEST_F(WindowTest, ClosingItDuringTheRunEndsTheRunWith130AndNoFiles) {
    const std::string report = FastReport(scratch_, {});
    std::filesystem::create_directory(scratch_ / "outputs");
    auto pcsim = startPcsim({"--screen", scratch_ / "outputs/screen.png", "--wav",
                             scratch_ / "outputs/melody.wav"},
                            onDisplay());
    const auto window = client_.findWindow(ColourTitle, WindowAppears);
    ASSERT_TRUE(window);
    client_.close(*window);
    EXPECT_EQ(pcsim->wait(5s), 130);
    EXPECT_TRUE(std::filesystem::is_empty(scratch_ / "outputs"));
    // The report comes before the melody, whose first wait shows the window.
    EXPECT_EQ(FileBytes(scratch_ / "run.out"), report);
    EXPECT_EQ(FileBytes(scratch_ / "run.err"), "");
}

TEST_F(WindowTest, NoWindowRunsTheWholeRunWithoutOne) {
    const std::string report = FastReport(scratch_, {});
    auto pcsim = startPcsim({"--no-window", "--no-sound"}, onDisplay());
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(client_.anyWindowShown());
    EXPECT_EQ(pcsim->wait(RunEnds), 0);
    EXPECT_EQ(FileBytes(scratch_ / "run.out"), report);
    EXPECT_EQ(FileBytes(scratch_ / "run.err"), "");
}

// The dynamic loader names every library it loads: a fast run loads
// neither the live module nor SDL, and opens no window.
TEST_F(WindowTest, FastRunLoadsNoLiveModuleAndOpensNoWindow) {
    ChildProcess::Environment environment = onDisplay();
    environment["LD_DEBUG"] = "files";
    auto pcsim = startPcsim({"--fast"}, environment);
    EXPECT_EQ(pcsim->wait(10s), 0);
    const std::string loaded = FileBytes(scratch_ / "run.err");
    EXPECT_NE(loaded.find("libpng"), std::string::npos) << "LD_DEBUG gave no list";
    EXPECT_EQ(loaded.find("pcdemo_live"), std::string::npos);
    EXPECT_EQ(loaded.find("libSDL2"), std::string::npos);
    EXPECT_FALSE(client_.anyWindowShown());
}

// With no display the run goes on: pcsim says so in one line, build/demo
// says nothing; both print the whole report and end with 0. A pcsim whose
// folder holds no live module (a copy of it elsewhere) says that it has
// neither sound nor window, and why, and runs too.
TEST(WindowWithoutDisplay, TheRunGoesOnAndOnlyPcsimSaysSo) {
    ScratchFolder scratch;
    const std::string report = FastReport(scratch, {});
    const ChildProcess::Environment noDisplay{{"DISPLAY", std::nullopt},
                                              {"WAYLAND_DISPLAY", std::nullopt},
                                              {"SDL_VIDEODRIVER", "x11"},
                                              {"SDL_AUDIODRIVER", "dummy"}};
    const std::string alone = scratch / "pcsim";
    std::filesystem::copy_file(PCSIM_PATH, alone);
    ChildProcess pcsim({PCSIM_PATH, "--no-sound"}, noDisplay, scratch / "pcsim.out", scratch / "pcsim.err");
    ChildProcess demo({DEMO_PATH}, noDisplay, scratch / "demo.out", scratch / "demo.err");
    ChildProcess noModule({alone}, {{"DISPLAY", ":0"}}, scratch / "alone.out", scratch / "alone.err");
    EXPECT_EQ(pcsim.wait(RunEnds), 0);
    EXPECT_EQ(demo.wait(RunEnds), 0);
    EXPECT_EQ(noModule.wait(RunEnds), 0);
    const std::string said = FileBytes(scratch / "pcsim.err");
    EXPECT_TRUE(std::regex_match(said, std::regex("pcsim: no window \\([^\n]+\\)\n"))) << said;
    EXPECT_EQ(FileBytes(scratch / "pcsim.out"), report);
    EXPECT_EQ(FileBytes(scratch / "demo.err"), "");
    EXPECT_EQ(FileBytes(scratch / "demo.out"), report);
    const std::string missing = scratch / "pcdemo_live.so" + ": cannot open shared object file: No such file or directory";
    EXPECT_EQ(FileBytes(scratch / "alone.err"),
              "pcsim: no sound (" + missing + ")\npcsim: no window (" + missing + ")\n");
    EXPECT_EQ(FileBytes(scratch / "alone.out"), report);
}

}  // namespace
