// The files pcsim writes besides its report: the trace, the picture of the
// screen and the sound. Every target is checked and opened before the run;
// each file appears complete after it, or not at all.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "outputs/file/output_file.h"
#include "outputs/file/output_stream.h"
#include "outputs/sound/speaker_recording.h"
#include "outputs/sound/wav_file.h"
#include "platform/sim/simulated_pc.h"
#include "programs/pcsim_options.h"

namespace pcsim {

// Exit statuses.
constexpr int WriteFailed = 1;
constexpr int BadOption = 2;

class Outputs {
public:
    // Finds and opens every target the options name, before the run. 0
    // when all are usable; BadOption when two name the same file (or the
    // file standard output goes to); WriteFailed for any other unusable
    // target, after one message on standard error.
    int prepare(const Options& options);

    // Starts the files written as the run goes, before it: the trace and
    // the sound. The outputs must outlive the machine.
    void start(sim::SimulatedPc& pc);

    // Writes and commits every file after the run, however it ended; false
    // when one failed (each failure one message on standard error). A run
    // that stopped before its end gives the trace a last line saying why.
    bool finish(sim::SimulatedPc& pc, int screenScale, const std::string& stopped = "");

private:
    struct Output {
        const char* what;
        std::optional<std::string> given;  // the name on the command line
        std::optional<tools::OutputTarget> target;
        std::unique_ptr<tools::OutputFile> file;
    };

    bool commit(Output& output, const std::string& writeError);

    Output trace_{"the trace", {}, {}, {}};
    Output screen_{"the screen picture", {}, {}, {}};
    Output sound_{"the sound", {}, {}, {}};
    std::unique_ptr<tools::OutputFileStream> traceStream_;
    std::unique_ptr<tools::WavWriter> wav_;
    std::unique_ptr<tools::SpeakerRecording> recording_;  // into wav_
};

}  // namespace pcsim
