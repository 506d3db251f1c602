// Random bytes as a .COM: the loader takes or refuses them, and a program
// that loads runs on a fresh simulated PC until it ends or is ended, within
// its limits, with an end that names what happened, and as the oracle that
// steps it an instruction at a time says (oracle/agreement.h). Inputs of
// odd length run under the strict firmware. Any crash, sanitizer report, hang or
// broken check is a finding. Every run's engine is closed, the ones
// Unicorn gave up on too, so memory stays flat however long it runs.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "cpu/program_run.h"
#include "cpu/unicorn_escapes.h"
#include "fuzz/dos_program/oracle/agreement.h"
#include "platform/sim/console_sink.h"
#include "platform/sim/simulated_pc.h"

namespace {

constexpr uint64_t InstructionLimit = 3'000;
constexpr std::chrono::milliseconds TimeLimit{1000};
// Far more than a run within its limits can take, far less than
// libFuzzer's own timeout.
constexpr std::chrono::seconds Overrun{5};

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "dos_program_fuzzer: %s\n", what);
    std::abort();
}

bool IsRunnerStatus(int status) { return status >= dos::NotProvided && status <= dos::NoKeyToCome; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto loaded = dos::LoadComImage(std::vector<uint8_t>(data, data + size), "input");
    if (std::holds_alternative<dos::LoadError>(loaded)) {
        Check(size == 0 || size > dos::ComFileLimit, "a .COM of a possible size was refused");
        return 0;
    }
    Check(size != 0 && size <= dos::ComFileLimit, "an impossible .COM was taken");

    sim::SimulatedPc pc;
    sim::CollectingSink console;
    pc.setConsole(console);
    dos::RunSettings settings;
    settings.limits = {InstructionLimit, TimeLimit};
    settings.strictFirmware = size % 2 == 1;

    const auto started = std::chrono::steady_clock::now();
    const dos::RunEnd end = dos::RunComProgram(pc, std::get<dos::ComImage>(loaded), settings);
    Check(std::chrono::steady_clock::now() - started < Overrun, "the run outlasted its limits");
    if (end.problem.empty()) {
        Check(end.status >= 0 && end.status <= 255, "a program's own status outside 0..255");
    } else {
        Check(IsRunnerStatus(end.status), "a stopped run without a status of its own");
        Check(end.problem.rfind("at ", 0) == 0, "a stopped run that does not say where");
    }
    // Unicorn speaks only as it gives up, and that the run's end has said.
    Check(dos::TakeUnicornText().empty(), "Unicorn wrote something of its own");
    const oracle::Verdict verdict =
        oracle::Judge(std::vector<uint8_t>(data, data + size), settings.strictFirmware, InstructionLimit);
    dos::TakeUnicornText();  // the oracle's runs say what Unicorn gave up on in their ends
    if (!verdict.disagreement.empty()) std::fprintf(stderr, "%s", verdict.disagreement.c_str());
    Check(verdict.disagreement.empty(), "the processor and the oracle disagree");
    return 0;
}
