// Finding every target first, then comparing them, then opening them, so
// that two names for one file are refused before anything is created.
#include "programs/pcsim_outputs.h"

#include <iostream>
#include <unistd.h>

#include "outputs/picture/png_picture.h"
#include "platform/sim/run_stop.h"

namespace pcsim {

namespace {

void Complain(const std::string& text) { std::cerr << "pcsim: " << text << '\n'; }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

int Outputs::prepare(const Options& options) {
    trace_.given = options.tracePath;
    screen_.given = options.screenPath;
    sound_.given = options.wavPath;
    Output* const all[] = {&trace_, &screen_, &sound_};

    for (Output* output : all) {
        if (!output->given) continue;
        auto found = tools::FindOutputTarget(*output->given);
        if (auto* reason = std::get_if<std::string>(&found)) {
            Complain("cannot write " + std::string(output->what) + " " + Quoted(*output->given) + ": " + *reason);
            return WriteFailed;
        }
        output->target = std::get<tools::OutputTarget>(found);
    }
    for (std::size_t i = 0; i < std::size(all); ++i) {
        if (!all[i]->target) continue;
        if (tools::SameFile(*all[i]->target, STDOUT_FILENO)) {
            Complain(std::string(all[i]->what) + " " + Quoted(*all[i]->given) +
                     " is the file standard output goes to");
            return BadOption;
        }
        for (std::size_t j = i + 1; j < std::size(all); ++j) {
            if (all[j]->target && tools::SameFile(*all[i]->target, *all[j]->target)) {
                Complain(std::string(all[i]->what) + " " + Quoted(*all[i]->given) + " and " + all[j]->what + " " +
                         Quoted(*all[j]->given) + " are the same file");
                return BadOption;
            }
        }
    }
    for (Output* output : all) {
        if (!output->target) continue;
        auto created = tools::OutputFile::create(*output->target);
        if (sim::StopRequested()) return WriteFailed;  // a signal while a FIFO waited for its reader
        if (auto* reason = std::get_if<std::string>(&created)) {
            Complain("cannot write " + std::string(output->what) + " " + Quoted(*output->given) + ": " + *reason);
            return WriteFailed;
        }
        output->file = std::move(std::get<std::unique_ptr<tools::OutputFile>>(created));
    }
    // The WAV's writer now, so that a file it cannot write (a FIFO with no
    // folder for its spool) is refused before the run.
    if (sound_.file) {
        wav_ = std::make_unique<tools::WavWriter>(*sound_.file, tools::SampleRate);
        if (!wav_->failure().empty()) {
            Complain("cannot write the sound " + Quoted(*sound_.given) + ": " + wav_->failure());
            return WriteFailed;
        }
    }
    return 0;
}

void Outputs::start(sim::SimulatedPc& pc) {
    if (trace_.file) {
        traceStream_ = std::make_unique<tools::OutputFileStream>(*trace_.file);
        pc.startTrace(*traceStream_);
    }
    if (wav_) {
        recording_ = std::make_unique<tools::SpeakerRecording>(*wav_);
        recording_->listenTo(pc.speaker());
    }
}

bool Outputs::commit(Output& output, const std::string& writeError) {
    const std::string reason = writeError.empty() ? output.file->commit() : writeError;
    if (reason.empty()) return true;
    // A stop asked for (a signal, the window closed) ends the waits of a
    // FIFO or device: such an output is given up without a word.
    if (sim::StopRequested()) return false;
    Complain("writing " + std::string(output.what) + " " + Quoted(*output.given) + " failed: " + reason);
    return false;
}

bool Outputs::finish(sim::SimulatedPc& pc, int screenScale, const std::string& stopped) {
    bool written = true;
    if (trace_.file) {
        pc.stopTrace();
        if (!stopped.empty()) {
            *traceStream_ << "stopped (clock " << pc.clock().now() << " us): " << stopped << '\n' << std::flush;
        }
        written = commit(trace_, traceStream_->error()) && written;
    }
    if (screen_.file) {
        const tools::Picture picture = tools::Enlarge(tools::CaptureScreen(pc.video()), screenScale);
        written = commit(screen_, tools::WritePng(picture, *screen_.file)) && written;
    }
    if (recording_) {
        const bool whole = recording_->finish(pc.clock().now());
        written = commit(sound_, whole ? wav_->finish() : tools::WavTooLongReason(tools::SampleRate)) && written;
    }
    return written;
}

}  // namespace pcsim
