// The window of the display on a real X server (Xvfb, one per test, with a
// 1024 x 768 screen), and real-time runs with no display at all: each takes
// the 13 s of the melody or less; CTest runs them side by side. The runs
// on Xvfb play no sound (--no-sound), so they need no sound card.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include <X11/keysym.h>

#include "child_process.h"
#include "outputs/live/stop_bar.h"
#include "png_reading.h"
#include "x_server.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::FileBytes;
using testing_support::ScratchFolder;
using testing_support::WindowPlace;
using testing_support::XClient;
using testing_support::XvfbServer;

constexpr auto WindowAppears = 10s;
constexpr auto RunEnds = 60s;  // the 13 s melody, with room for a loaded machine
const std::string ColourTitle = "pcsim: the demonstration on a colour adapter";
const std::string MonochromeTitle = "pcsim: the demonstration on a monochrome adapter";
const std::string EndOfRunLine = "pcsim: the run has ended; close the window or press a key in it to exit\n";

// The report of a --fast run, which the real-time runs must print too.
std::string FastReport(const ScratchFolder& scratch, const std::vector<std::string>& options) {
    std::vector<std::string> command{PCSIM_PATH, "--fast"};
    command.insert(command.end(), options.begin(), options.end());
    ChildProcess fast(command, {}, scratch / "fast.out", scratch / "fast.err");
    EXPECT_EQ(fast.wait(10s), 0);
    return FileBytes(scratch / "fast.out");
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto limit = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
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
    // The test's own X server is the display, whatever the session has.
    ChildProcess::Environment onDisplay() const {
        return {{"DISPLAY", server_.display()}, {"WAYLAND_DISPLAY", std::nullopt}};
    }
    std::unique_ptr<ChildProcess> startPcsim(const std::vector<std::string>& options,
                                             const ChildProcess::Environment& environment) {
        std::vector<std::string> command{PCSIM_PATH, "--no-sound"};
        command.insert(command.end(), options.begin(), options.end());
        return std::make_unique<ChildProcess>(command, environment, scratch_ / "run.out", scratch_ / "run.err");
    }
    bool endOfRunSaid() {
        return WaitUntil([&] { return FileBytes(scratch_ / "run.err") == EndOfRunLine; }, RunEnds);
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
    // with: everything is drawn before the first wait. A text screen's
    // cursor blinks (the monochrome adapter's), so the window is taken
    // through more than a blink's period, 322 ms, and one of its pictures
    // must be the PNG's, whose cursor is on.
    tools::Picture first = client_.pixels(*window);
    for (int attempt = 0; attempt < 100 && IsBlank(first); ++attempt) {
        std::this_thread::sleep_for(20ms);
        first = client_.pixels(*window);
    }
    std::vector<tools::Picture> duringTheRun{first};
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::this_thread::sleep_for(20ms);
        duringTheRun.push_back(client_.pixels(*window));
    }
    EXPECT_FALSE(Exists(scratch_ / "screen.png"));
    ASSERT_TRUE(WaitUntil([&] { return Exists(scratch_ / "screen.png"); }, RunEnds)) << "the run did not end";
    const tools::Picture png = testing_support::ReadPng(scratch_ / "screen.png");
    ASSERT_GT(png.width, 0);
    std::size_t fewestDiffering = DifferingPixels(first, png);
    for (const tools::Picture& picture : duringTheRun) {
        fewestDiffering = std::min(fewestDiffering, DifferingPixels(picture, png));
    }
    EXPECT_EQ(fewestDiffering, 0u);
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
    ASSERT_TRUE(endOfRunSaid()) << FileBytes(scratch_ / "run.err");
    EXPECT_TRUE(pcsim->running()) << "the window must wait for a key after the run";

    client_.pressKey(*shown);
    EXPECT_EQ(pcsim->wait(5s), 0);
    EXPECT_EQ(FileBytes(scratch_ / "run.out"), report);
    EXPECT_EQ(FileBytes(scratch_ / "run.err"), EndOfRunLine);
}

INSTANTIATE_TEST_SUITE_P(Adapters, WindowPicture,
                         ::testing::Values(WindowCase{{}, ColourTitle},
                                           WindowCase{{"--display", "mono", "--scale", "1"}, MonochromeTitle}),
                         [](const auto& info) { return info.index == 0 ? "Colour" : "MonochromeScale1"; });

struct PlaceCase {
    std::string name;
    std::vector<std::string> options;
    std::string title;
    WindowPlace place;
};

void PrintTo(const PlaceCase& placeCase, std::ostream* out) { *out << placeCase.name; }

class WindowPlacement : public WindowTest, public ::testing::WithParamInterface<PlaceCase> {};

// The window opens at its size, centred on the 1024 x 768 screen: at the
// default scale 2 when it fits (the colour adapter's 640 x 400), else at
// the largest scale that fits (the monochrome adapter's 1280 x 800 at 2
// becomes 640 x 400 at 1); a scale given is taken as it is, and a window
// larger than the screen keeps its corner on it.
TEST_P(WindowPlacement, OpensAtItsSizeCentredOnTheScreen) {
    auto pcsim = startPcsim(GetParam().options, onDisplay());
    const auto window = client_.findWindow(GetParam().title, WindowAppears);
    ASSERT_TRUE(window) << "no window titled '" << GetParam().title << "'";
    const WindowPlace place = client_.place(*window);
    EXPECT_EQ(place, GetParam().place) << place.width << "x" << place.height << "+" << place.x << "+" << place.y;
    client_.close(*window);
    EXPECT_EQ(pcsim->wait(5s), 130);
}

INSTANTIATE_TEST_SUITE_P(
    Screen1024x768, WindowPlacement,
    ::testing::Values(PlaceCase{"ColourAtScale2", {}, ColourTitle, {192, 184, 640, 400}},
                      PlaceCase{"MonochromeAtScale1", {"--display", "mono"}, MonochromeTitle, {192, 184, 640, 400}},
                      PlaceCase{"MonochromeAtTheScaleGiven", {"--display", "mono", "--scale", "2"}, MonochromeTitle,
                                {0, 0, 1280, 800}}),
    [](const auto& info) { return info.param.name; });

// Closing the window during the run ends it with 130, says so, and writes
// the picture and the sound up to that moment.
TEST_F(WindowTest, ClosingItDuringTheRunEndsTheRunWith130AndKeepsTheOutputs) {
    const std::string report = FastReport(scratch_, {});
    std::filesystem::create_directory(scratch_ / "outputs");
    auto pcsim = startPcsim({"--screen", scratch_ / "outputs/screen.png", "--wav",
                             scratch_ / "outputs/melody.wav"},
                            onDisplay());
    const auto window = client_.findWindow(ColourTitle, WindowAppears);
    ASSERT_TRUE(window);
    client_.close(*window);
    EXPECT_EQ(pcsim->wait(5s), 130);
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_ / "outputs")) {
        written.push_back(entry.path().filename().string());
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"melody.wav", "screen.png"}));
    // The report comes before the melody, whose first wait shows the window.
    EXPECT_EQ(FileBytes(scratch_ / "run.out"), report);
    EXPECT_EQ(FileBytes(scratch_ / "run.err"), "pcsim: the window was closed: the run stopped\n");
}

// A program that stops before its end (here at a DOS function that is not
// provided) leaves the window on its screen with the reason in a bar under
// it, in the display's characters, until a key is pressed; --screen's
// picture is the screen alone.
TEST_F(WindowTest, AStoppedRunShowsWhyItStoppedUnderTheScreen) {
    // mov ah, 09h; mov dx, 10Bh; int 21h; mov ah, 3Dh; int 21h; "Hi$"
    const std::string program = scratch_ / "BAD.COM";
    std::ofstream(program) << "\xB4\x09\xBA\x0B\x01\xCD\x21\xB4\x3D\xCD\x21Hi$";
    auto pcsim = startPcsim({"--scale", "1", "--screen", scratch_ / "screen.png", program}, onDisplay());
    const std::string title = "pcsim: BAD.COM on a colour adapter";
    const auto window = client_.findWindow(title, WindowAppears);
    ASSERT_TRUE(window) << FileBytes(scratch_ / "run.err");
    const std::string problem = "at 1000:0109: int 21h function 3Dh (AH) is not provided by the simulated PC";
    const std::string said = "pcsim: " + program + " " + problem + "\n" + EndOfRunLine;
    ASSERT_TRUE(WaitUntil([&] { return FileBytes(scratch_ / "run.err") == said; }, RunEnds))
        << FileBytes(scratch_ / "run.err");
    const tools::Picture png = testing_support::ReadPng(scratch_ / "screen.png");
    ASSERT_EQ(png.height, 400);  // text mode 3: 640 x 200, its rows doubled
    const tools::Picture expected = tools::WithStopBar(png, "Stopped: status 101, " + problem);
    ASSERT_GT(expected.height, png.height);
    std::size_t differing = 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        differing = DifferingPixels(client_.pixels(*window), expected);
        if (differing == 0) break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(client_.place(*window).height, expected.height);
    EXPECT_TRUE(pcsim->running()) << "the window must wait for a key after the stop";
    client_.pressKey(*window);
    EXPECT_EQ(pcsim->wait(5s), 101);
    EXPECT_EQ(FileBytes(scratch_ / "run.out"), "Hi");
}

// Keys typed into the window during a run are the run's, as PC scan
// codes, press and release, and none of them ends it; Ctrl with Pause is
// Break.
TEST_F(WindowTest, KeysTypedIntoTheWindowReachTheRunAsScanCodes) {
    ChildProcess probe({KEYS_PROBE_PATH, "12"}, onDisplay(), scratch_ / "run.out", scratch_ / "run.err");
    const auto window = client_.findWindow("window keys probe", WindowAppears);
    ASSERT_TRUE(window) << FileBytes(scratch_ / "run.err");
    client_.pressKey(*window);
    client_.pressKey(*window, XK_Up);
    client_.pressKeys(*window, {XK_Control_L, XK_Pause});  // Ctrl-Break
    EXPECT_EQ(probe.wait(RunEnds), 0);
    EXPECT_EQ(FileBytes(scratch_ / "run.out"), "39\nB9\nE0\n48\nE0\nC8\n1D\nE0\n46\nE0\nC6\n9D\n");
    EXPECT_EQ(FileBytes(scratch_ / "run.err"), "");
}

// The power-on screen's cursor, lines 6 and 7 of cell (0, 0) in light gray,
// blinks in the window: on for 8 frames, off for 8 (133 ms each).
TEST_F(WindowTest, TheTextCursorBlinks) {
    ChildProcess probe({KEYS_PROBE_PATH, "2"}, onDisplay(), scratch_ / "run.out", scratch_ / "run.err");
    const auto window = client_.findWindow("window keys probe", WindowAppears);
    ASSERT_TRUE(window) << FileBytes(scratch_ / "run.err");
    bool on = false;
    bool off = false;
    WaitUntil(
        [&] {
            const tools::Picture picture = client_.pixels(*window);
            if (picture.width != 640 || picture.height != 400) return false;
            const bool cursor = picture.at(3, 13) == tools::Rgb{0xAA, 0xAA, 0xAA};
            on = on || cursor;
            off = off || (!cursor && picture.at(3, 13) == tools::Rgb{} && picture.at(3, 11) == tools::Rgb{});
            return on && off;
        },
        WindowAppears);
    EXPECT_TRUE(on);
    EXPECT_TRUE(off);
    client_.pressKey(*window);
    EXPECT_EQ(probe.wait(RunEnds), 0);
}

// Installed, build/demo is pcdemo, and its window's title says so; closing
// it during the run ends the run as Ctrl-C does.
TEST_F(WindowTest, TheInstalledDemonstrationSaysItsNameInTheTitle) {
    const std::string pcdemo = scratch_ / "pcdemo";
    std::filesystem::create_symlink(DEMO_PATH, pcdemo);
    ChildProcess demo({pcdemo}, onDisplay(), scratch_ / "run.out", scratch_ / "run.err");
    const auto window = client_.findWindow("pcdemo: the demonstration on a colour adapter", WindowAppears);
    ASSERT_TRUE(window) << FileBytes(scratch_ / "run.err");
    client_.close(*window);
    EXPECT_EQ(demo.wait(5s), 130);
}

struct LossCase {
    std::string name;
    bool serverStops;  // else the window's client is killed, as xkill does
    bool afterTheRun;  // while the window waits for a key
};

void PrintTo(const LossCase& lossCase, std::ostream* out) { *out << lossCase.name; }

class WindowLoss : public WindowTest, public ::testing::WithParamInterface<LossCase> {};

// The window's display going away loses nothing the user asked for: the
// run goes on to its end without the window and writes every output, the
// same bytes as a --fast run's, with no temporary left, and ends with 0.
// During the run one line says why the window went; after it, nothing is
// left to say.
TEST_P(WindowLoss, TheRunGoesOnWithoutTheWindowAndWritesEveryOutput) {
    const std::vector<std::string> outputs{"melody.wav", "screen.png", "trace.txt"};
    const auto options = [&](const std::string& folder) {
        std::filesystem::create_directory(scratch_ / folder);
        return std::vector<std::string>{"--wav", scratch_ / (folder + "/melody.wav"), "--screen",
                                        scratch_ / (folder + "/screen.png"), "--trace",
                                        scratch_ / (folder + "/trace.txt")};
    };
    const std::string report = FastReport(scratch_, options("fast"));
    auto pcsim = startPcsim(options("live"), onDisplay());
    const auto window = client_.findWindow(ColourTitle, WindowAppears);
    ASSERT_TRUE(window);
    if (GetParam().afterTheRun) {
        ASSERT_TRUE(endOfRunSaid()) << FileBytes(scratch_ / "run.err");
    }
    if (GetParam().serverStops) {
        client_.disconnect();
        server_.stop();
    } else {
        client_.killClient(*window);
    }
    EXPECT_EQ(pcsim->wait(RunEnds), 0);
    EXPECT_EQ(FileBytes(scratch_ / "run.out"), report);
    const std::string lost = "pcsim: no window (the connection to the X display \"" + server_.display() + "\" broke)\n";
    EXPECT_EQ(FileBytes(scratch_ / "run.err"), GetParam().afterTheRun ? EndOfRunLine : lost);
    EXPECT_EQ(NamesIn(scratch_ / "live"), outputs);
    for (const std::string& output : outputs) {
        EXPECT_EQ(FileBytes(scratch_ / ("live/" + output)), FileBytes(scratch_ / ("fast/" + output))) << output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    DisplayGoesAway, WindowLoss,
    ::testing::Values(LossCase{"ClientKilledDuringTheRun", false, false},
                      LossCase{"ServerStopsDuringTheRun", true, false},
                      LossCase{"ServerStopsWhileTheWindowWaitsForAKey", true, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(WindowTest, NoWindowRunsTheWholeRunWithoutOne) {
    const std::string report = FastReport(scratch_, {});
    auto pcsim = startPcsim({"--no-window"}, onDisplay());
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(client_.anyWindowShown());
    EXPECT_EQ(pcsim->wait(RunEnds), 0);
    EXPECT_EQ(FileBytes(scratch_ / "run.out"), report);
    EXPECT_EQ(FileBytes(scratch_ / "run.err"), "");
}

// The dynamic loader names every library it loads: a fast run loads
// neither the live module (nor anything else after its start: the module
// is loaded through its open file, /proc/self/fd/N) nor SDL, and opens no
// window.
TEST_F(WindowTest, FastRunLoadsNoLiveModuleAndOpensNoWindow) {
    ChildProcess::Environment environment = onDisplay();
    environment["LD_DEBUG"] = "files";
    auto pcsim = startPcsim({"--fast"}, environment);
    EXPECT_EQ(pcsim->wait(10s), 0);
    const std::string loaded = FileBytes(scratch_ / "run.err");
    EXPECT_NE(loaded.find("libsndfile"), std::string::npos) << "LD_DEBUG gave no list";
    EXPECT_EQ(loaded.find("pcdemo_live"), std::string::npos);
    EXPECT_EQ(loaded.find("dynamically loaded"), std::string::npos);
    EXPECT_EQ(loaded.find("libSDL2"), std::string::npos);
    EXPECT_FALSE(client_.anyWindowShown());
}

struct NoDisplayCase {
    std::string name;
    std::string program;
    bool alone;         // a copy of the program in a folder without the live module
    std::string said;   // standard error, as a regular expression
};

void PrintTo(const NoDisplayCase& noDisplayCase, std::ostream* out) { *out << noDisplayCase.name; }

class WindowWithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

// With no display the run goes on to its end and the program ends with 0,
// as over SSH, in a container or on a CI machine: each program says so in
// one line, and prints the whole report. The display's
// variables are all gone (and SDL's own: the user asks for no driver), and
// so is XDG_RUNTIME_DIR, where a Wayland session would otherwise be found.
// Whether there is a sound card is the machine's business. A pcsim whose
// folder holds no live module (a copy of it elsewhere) says that it has
// neither sound nor window, and why.
TEST_P(WindowWithoutDisplay, TheRunEndsWithStatus0AndSaysWhyThereIsNoWindow) {
    ScratchFolder scratch;
    const std::string report = FastReport(scratch, {});
    std::string program = GetParam().program;
    if (GetParam().alone) {
        std::filesystem::copy_file(program, scratch / "alone");
        program = scratch / "alone";
    }
    const ChildProcess::Environment noDisplay{{"DISPLAY", std::nullopt},         {"WAYLAND_DISPLAY", std::nullopt},
                                              {"XDG_RUNTIME_DIR", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt},
                                              {"SDL_AUDIODRIVER", std::nullopt}};
    ChildProcess run({program}, noDisplay, scratch / "run.out", scratch / "run.err");
    EXPECT_EQ(run.wait(RunEnds), 0);
    const std::string said = FileBytes(scratch / "run.err");
    EXPECT_TRUE(std::regex_match(said, std::regex(GetParam().said))) << said;
    EXPECT_EQ(FileBytes(scratch / "run.out"), report);
}

const std::string NoModule = R"(no pcdemo_live\.so in [^\n]+ or [^\n]+/lib/pcdemo)";

INSTANTIATE_TEST_SUITE_P(
    Programs, WindowWithoutDisplay,
    ::testing::Values(NoDisplayCase{"Demo", DEMO_PATH, false,
                                    R"((demo: no sound \([^\n]+\)\n)?demo: no window \(no display: [^\n]+\)\n)"},
                      NoDisplayCase{"Pcsim", PCSIM_PATH, false,
                                    R"((pcsim: no sound \([^\n]+\)\n)?pcsim: no window \(no display: [^\n]+\)\n)"},
                      NoDisplayCase{"PcsimWithoutItsModule", PCSIM_PATH, true,
                                    R"(pcsim: no sound \()" + NoModule + R"(\)\npcsim: no window \()" + NoModule +
                                        R"(\)\n)"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
