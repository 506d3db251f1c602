// Makes one call of the routine set on the current simulated PC and checks
// what must hold after it, against the reference model and against the
// call's trace. A broken invariant is reported on standard error with the
// call's trace and ends the process, which libFuzzer records as a finding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "call_stream.h"
#include "platform/sim/simulated_pc.h"
#include "reference.h"
#include "trace_recorder.h"

namespace fuzz {

class CheckedRoutineSet {
public:
    // pc must be the current machine, made from config; State must be
    // freshly reset.
    CheckedRoutineSet(sim::SimulatedPc& pc, const sim::Config& config);

    void call(const Call& call);

    // Calls checked by every instance, for the run's summary.
    static uint64_t callsChecked() { return callsChecked_; }

private:
    void setMode(Word mode);
    void getMode();
    void getCursor(Word page);
    void memorySize();
    void seedRandom(Word n);
    void random();
    void plot(Word x, Word y, Word colour);
    void readDot(Word x, Word y);
    void tone(Word frequency, Word duration);
    void checkToneSounding(Word frequency, Word duration);

    // Makes the call with a trace of its own, then takes the trace.
    template <typename Routine>
    void traced(Routine routine);
    // The call's one line, which must be an interrupt number answered once
    // (with this function in AH, when given).
    const TraceLine& onlyInterrupt(uint8_t number, std::optional<uint8_t> function) const;
    bool waitedDuration(Word duration) const;

    // The report is built only when the check fails (from a literal, or by
    // the caller after testing): checks run millions of times.
    void require(bool holds, std::string_view what) const;
    [[noreturn]] void fail(std::string_view what) const;
    void requireWritePixelOnScreen() const;
    void requireStateInvariants() const;

    sim::SimulatedPc& pc_;
    const sim::Config config_;
    const Call* current_ = nullptr;
    TraceRecorder recorder_;
    std::vector<TraceLine> trace_;  // the current call's

    // What the machine must hold, by the reference model alone.
    reference::Display display_;
    uint16_t seed_ = reference::StartSeed;
    uint8_t clipEnabled_ = 0;
    uint16_t dotCommand_ = 0;

    static uint64_t callsChecked_;
};

}  // namespace fuzz
