// build/pcsim: the demonstration, or a DOS program, on a simulated PC
// configured from the command line. Standard output carries the report (the
// program's output) alone.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "cpu/program_run.h"
#include "demo/demo.h"
#include "outputs/sound/live_speaker.h"
#include "outputs/file/output_file.h"
#include "programs/pcsim_options.h"
#include "outputs/picture/png_picture.h"
#include "outputs/sound/speaker_recording.h"
#include "outputs/sound/wav_file.h"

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

// A program the simulated PC cannot run to its end stops with one line
// naming what happened and where; its outputs are not written.
std::optional<dos::RunEnd> Run(const pcsim::Options& options, const std::optional<dos::ComImage>& program,
                               sim::SimulatedPc& pc) {
    sim::CurrentPc installed(pc);
    if (!program) {
        RunDemonstration();
        return std::nullopt;
    }
    return dos::RunComProgram(pc, *program, options.program);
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

    std::optional<dos::ComImage> program;
    if (options.programPath) {
        auto loaded = dos::LoadComFile(*options.programPath);
        if (const auto* error = std::get_if<dos::LoadError>(&loaded)) {
            std::cerr << "pcsim: " << error->message << '\n';
            return dos::CannotLoad;
        }
        program = std::move(std::get<dos::ComImage>(loaded));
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
    std::unique_ptr<tools::LiveSpeaker> live;
    if (options.sound && options.machine.pacing == sim::Pacing::RealTime) {
        std::string reason;
        live = tools::LiveSpeaker::open(reason);
        if (live) {
            live->listenTo(pc.speaker());
            live->start();
        } else {
            std::cerr << "pcsim: no sound (" << reason << ")\n";
        }
    }
    if (traceFile.is_open()) pc.startTrace(traceFile);
    const auto programEnd = Run(options, program, pc);
    pc.stopTrace();
    if (programEnd && !programEnd->problem.empty()) {
        std::cerr << "pcsim: " << *options.programPath << " " << programEnd->problem << '\n';
        if (traceFile.is_open()) {
            traceFile.close();
            std::remove(options.tracePath->c_str());
        }
        return programEnd->status;
    }
    if (live) live->finish(pc.clock().now());

    bool written = true;
    if (traceFile.is_open() && !traceFile) {
        std::cerr << "pcsim: writing the trace file '" << *options.tracePath << "' failed\n";
        written = false;
    }
    if (screenFile) written = WriteScreen(pc, options.screenScale, *screenFile) && written;
    if (soundFile) written = WriteSound(pc, *soundFile) && written;
    if (!written) return 1;
    return programEnd ? programEnd->status : 0;
}
