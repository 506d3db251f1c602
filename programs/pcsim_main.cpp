// build/pcsim: the demonstration on a simulated PC configured from the
// command line. Standard output carries the report alone.
#include <fstream>
#include <iostream>
#include <memory>

#include "demo/demo.h"
#include "outputs/file/output_file.h"
#include "outputs/live/live_speaker.h"
#include "outputs/live/live_window.h"
#include "outputs/picture/png_picture.h"
#include "outputs/sound/speaker_recording.h"
#include "outputs/sound/wav_file.h"
#include "platform/sim/run_stop.h"
#include "programs/pcsim_options.h"

namespace {

// Opens the file now, so that a bad path stops pcsim before the run.
bool Prepare(const std::optional<std::string>& path, const char* what, std::unique_ptr<tools::OutputFile>& file) {
    if (!path) return true;
    auto created = tools::OutputFile::create(*path);
    if (auto* reason = std::get_if<std::string>(&created)) {
        std::cerr << "pcsim: cannot write " << what << " '" << *path << "': " << *reason << '\n';
        return false;
    }
    file = std::move(std::get<std::unique_ptr<tools::OutputFile>>(created));
    return true;
}

bool Finish(tools::OutputFile& file, const char* what, const std::string& writeError) {
    const std::string reason = writeError.empty() ? file.commit() : writeError;
    if (reason.empty()) return true;
    std::cerr << "pcsim: writing " << what << " '" << file.path() << "' failed: " << reason << '\n';
    return false;
}

bool WriteScreen(const sim::SimulatedPc& pc, int scale, tools::OutputFile& file) {
    const tools::Picture picture = tools::Enlarge(tools::CaptureScreen(pc.video()), scale);
    return Finish(file, "the screen picture", tools::WritePng(picture, file));
}

bool WriteSound(const sim::SimulatedPc& pc, tools::OutputFile& file) {
    const auto samples = tools::RecordSpeaker(pc.speakerTimeline(), pc.clock().now());
    return Finish(file, "the sound", tools::WriteWav(samples, tools::SampleRate, file));
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = pcsim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<pcsim::OptionError>(&parsed)) {
        std::cerr << error->message << '\n';
        return 2;
    }
    const auto& options = std::get<pcsim::Options>(parsed);
    if (options.help) {
        std::cout << pcsim::UsageText();
        return 0;
    }

    std::ofstream traceFile;
    if (options.tracePath) {
        traceFile.open(*options.tracePath, std::ios::binary | std::ios::trunc);
        if (!traceFile) {
            std::cerr << "pcsim: cannot write trace file '" << *options.tracePath << "'\n";
            return 1;
        }
    }
    std::unique_ptr<tools::OutputFile> screenFile;
    std::unique_ptr<tools::OutputFile> soundFile;
    if (!Prepare(options.screenPath, "the screen picture", screenFile) ||
        !Prepare(options.wavPath, "the sound", soundFile)) {
        return 1;
    }

    sim::SimulatedPc pc(options.machine);
    const bool realTime = options.machine.pacing == sim::Pacing::RealTime;
    std::unique_ptr<tools::LiveSpeaker> live;
    if (options.sound && realTime) {
        std::string reason;
        live = tools::LiveSpeaker::open(reason);
        if (live) {
            live->listenTo(pc.speaker());
            live->start();
        } else {
            std::cerr << "pcsim: no sound (" << reason << ")\n";
        }
    }
    std::unique_ptr<tools::LiveWindow> window;
    if (options.window && realTime) {
        std::string reason;
        const std::string title = tools::WindowTitle("pcsim", "the demonstration", options.machine.adapter);
        window = tools::LiveWindow::open(pc, title, options.screenScale, reason);
        if (!window) std::cerr << "pcsim: no window (" << reason << ")\n";
    }
    if (traceFile.is_open()) pc.startTrace(traceFile);
    try {
        sim::CurrentPc installed(pc);
        RunDemonstration();
    } catch (const sim::RunStopped& stopped) {
        // Returning unwinds every output: files not yet complete are removed.
        return stopped.status;
    }
    pc.stopTrace();
    if (window) window->showEndOfRun();
    if (live) live->finish(pc.clock().now());

    bool written = true;
    if (traceFile.is_open() && !traceFile) {
        std::cerr << "pcsim: writing the trace file '" << *options.tracePath << "' failed\n";
        written = false;
    }
    if (screenFile) written = WriteScreen(pc, options.screenScale, *screenFile) && written;
    if (soundFile) written = WriteSound(pc, *soundFile) && written;
    if (window) {
        if (const auto stopped = window->waitUntilDismissed()) return *stopped;
    }
    return written ? 0 : 1;
}
