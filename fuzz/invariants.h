// Makes one call of the routine set on the current simulated PC and checks
// what must hold after it. A broken invariant is reported on standard
// error and ends the process, which libFuzzer records as a finding.
#pragma once

#include "call_stream.h"
#include "reference.h"
#include "platform/sim/simulated_pc.h"

namespace fuzz {

class CheckedRoutineSet {
public:
    // pc must be the current machine; State must be freshly reset.
    explicit CheckedRoutineSet(sim::SimulatedPc& pc) : pc_(pc), expectedMemory_(pc.video().memory()) {}

    void call(const Call& call);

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

    void require(bool holds, const char* what) const;
    void requireExpectedVideoMemory(const char* what) const;
    void requireStateInvariants() const;

    sim::SimulatedPc& pc_;
    uint16_t expectedSeed_ = MachineState{}.Seed;
    const Call* current_ = nullptr;
    uint8_t modeBefore_ = 0;
    // What video memory must hold: changed only by Plot (through the
    // reference rule) and taken over from the machine after a mode set.
    reference::VideoMemory expectedMemory_;
};

}  // namespace fuzz
