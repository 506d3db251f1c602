// The page's side of the simulated PC: one run of the demonstration as
// pcsim --fast makes it, kept in memory for the page to show and play in
// real time: the report, the trace, the screen as it stood at each wait
// (each picture with the moment it appeared), the speaker's sound, and the
// screen at the end as pcsim's --screen PNG, byte for byte.
// The page reads them through the functions below, which JavaScript calls.
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "machine/machine.h"
#include "outputs/picture/png_encoder.h"
#include "outputs/picture/screen_picture.h"
#include "outputs/sound/speaker_recording.h"
#include "platform/sim/simulated_pc.h"

namespace {

// A picture of the screen, enlarged as pcsim's, in the canvas's RGBA.
struct Frame {
    uint64_t time;  // microseconds of the virtual clock
    int width;
    int height;
    std::vector<uint8_t> rgba;
};

Frame FrameOf(const tools::Picture& screen, int scale, uint64_t time) {
    const tools::Picture large = tools::Enlarge(screen, scale);
    Frame frame{time, large.width, large.height, std::vector<uint8_t>(large.pixels.size() * 4)};
    for (std::size_t i = 0; i < large.pixels.size(); ++i) {
        frame.rgba[4 * i] = large.pixels[i].red;
        frame.rgba[4 * i + 1] = large.pixels[i].green;
        frame.rgba[4 * i + 2] = large.pixels[i].blue;
        frame.rgba[4 * i + 3] = 0xFF;
    }
    return frame;
}

struct Run {
    std::string report;
    std::string trace;
    std::vector<sim::ToneSegment> sound;  // the speaker's stretches, rendered on request
    std::vector<int16_t> samples;
    std::vector<Frame> frames;
    std::optional<sim::VideoAdapter> screen;  // the display at the end
    int scale = 1;
    std::vector<uint8_t> png;  // its picture as a PNG file, made on request
    uint64_t end = 0;  // the clock when the run ended
    bool clockLimit = false;
};

Run last;

// Keeps the screen whenever a wait begins and the display differs from the
// one kept last, as the live window takes its pictures: comparing the
// adapter's memory takes microseconds, making a picture milliseconds.
class ScreenFrames {
public:
    ScreenFrames(const sim::SimulatedPc& pc, int scale, std::vector<Frame>& frames)
        : pc_(pc), scale_(scale), frames_(frames) {}

    void take() {
        const sim::VideoAdapter& video = pc_.video();
        if (shown_ && video.mode() == shown_->mode() && video.activePage() == shown_->activePage() &&
            video.memory() == shown_->memory()) {
            return;
        }
        shown_ = video;
        frames_.push_back(FrameOf(tools::CaptureScreen(video), scale_, pc_.clock().now()));
    }

private:
    const sim::SimulatedPc& pc_;
    int scale_;
    std::vector<Frame>& frames_;
    std::optional<sim::VideoAdapter> shown_;
};

}  // namespace

extern "C" {

// Runs the demonstration on a PC with these choices; initialMode < 0
// leaves the adapter's own. The state of the machine services starts
// afresh, as in a new process.
void pcdemo_run(int monochrome, int memoryKb, int initialMode, int scale) {
    sim::Config config;
    config.adapter = monochrome ? sim::Adapter::Monochrome : sim::Adapter::Colour;
    config.memoryKb = static_cast<uint16_t>(memoryKb);
    if (initialMode >= 0) config.initialMode = static_cast<uint8_t>(initialMode);
    config.pacing = sim::Pacing::None;
    config.keepSpeakerTimeline = true;

    last = Run{};
    State = MachineState{};
    sim::SimulatedPc pc(config);
    sim::CollectingSink console;
    pc.setConsole(console);
    std::ostringstream trace;
    pc.startTrace(trace);
    ScreenFrames frames(pc, scale, last.frames);
    pc.clock().setWaitListener([&frames] { frames.take(); });
    try {
        sim::CurrentPc installed(pc);
        RunDemonstration();
    } catch (const sim::ClockLimitReached&) {
        last.clockLimit = true;
    }
    pc.clock().setWaitListener(nullptr);
    frames.take();
    last.screen = pc.video();
    last.scale = scale;
    pc.stopTrace();
    last.report = console.bytes();
    last.trace = trace.str();
    last.sound = pc.speakerTimeline();
    last.end = pc.clock().now();
}

// The last run's sound as pcsim's WAV has it: 16-bit samples at 48 kHz.
// Apart from the run, so that the page shows the screen before it renders.
void pcdemo_render_sound() { last.samples = tools::RecordSpeaker(last.sound, last.end); }

// The screen at the end of the last run as a PNG, the bytes pcsim's
// --screen writes: made when the page saves it, not with every run.
int pcdemo_encode_picture() {
    if (!last.screen) return 0;  // no run yet
    last.png = tools::EncodePng(tools::Enlarge(tools::CaptureScreen(*last.screen), last.scale));
    return static_cast<int>(last.png.size());
}
const uint8_t* pcdemo_picture_png() { return last.png.data(); }

const char* pcdemo_report() { return last.report.data(); }
int pcdemo_report_size() { return static_cast<int>(last.report.size()); }
const char* pcdemo_trace() { return last.trace.data(); }
int pcdemo_trace_size() { return static_cast<int>(last.trace.size()); }
const int16_t* pcdemo_samples() { return last.samples.data(); }
int pcdemo_sample_count() { return static_cast<int>(last.samples.size()); }
double pcdemo_end_time() { return static_cast<double>(last.end); }
int pcdemo_frame_count() { return static_cast<int>(last.frames.size()); }
double pcdemo_frame_time(int i) { return static_cast<double>(last.frames[i].time); }
int pcdemo_frame_width(int i) { return last.frames[i].width; }
int pcdemo_frame_height(int i) { return last.frames[i].height; }
const uint8_t* pcdemo_frame_pixels(int i) { return last.frames[i].rgba.data(); }

}  // extern "C"
