// A fresh simulated PC for each test, installed as the one the platform
// calls reach, with its console and trace collected.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <cstdio>

#include "machine/machine.h"
#include "platform/sim/simulated_pc.h"

// The trace lines of a delay of units from clockBefore (microseconds): the
// firmware's wait, a second a call at most.
inline std::vector<std::string> DelayLines(unsigned units, uint64_t clockBefore = 0) {
    std::vector<std::string> lines;
    for (; units != 0;) {
        const unsigned chunk = units < 100 ? units : 100;
        const unsigned microseconds = chunk * 10000;
        char regs[64];
        std::snprintf(regs, sizeof regs, "AX=8600 BX=0000 CX=%04X DX=%04X", microseconds >> 16,
                      microseconds & 0xFFFF);
        lines.push_back(std::string("int 15h ") + regs + " -> " + regs);
        clockBefore += microseconds;
        lines.push_back("wait " + std::to_string(microseconds) + " us (clock " + std::to_string(clockBefore) +
                        " us)");
        units -= chunk;
    }
    return lines;
}

class SimulatedPcTest : public ::testing::Test {
protected:
    explicit SimulatedPcTest(const sim::Config& config = sim::Config{})
        : pc_(config), installed_(pc_) {
        State = MachineState{};
        pc_.setConsole(console_);
        pc_.startTrace(trace_);
    }

    // The console bytes written so far.
    const std::string& console() const { return console_.bytes(); }

    // The trace lines so far that begin with prefix ("" for all of them).
    std::vector<std::string> traceLines(const std::string& prefix = "") {
        pc_.stopTrace();
        std::vector<std::string> lines;
        std::istringstream text(trace_.str());
        for (std::string line; std::getline(text, line);) {
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        }
        pc_.startTrace(trace_);
        return lines;
    }

    // Forgets the trace so far, so a test sees only the calls it makes.
    void clearTrace() {
        pc_.stopTrace();
        trace_.str("");
        pc_.startTrace(trace_);
    }

private:
    // Declared before the machine so that they outlive it: it flushes its
    // trace into trace_ when it ends.
    sim::CollectingSink console_;
    std::ostringstream trace_;

protected:
    sim::SimulatedPc pc_;

private:
    sim::CurrentPc installed_;
};

// The same with the monochrome adapter.
class MonochromePcTest : public SimulatedPcTest {
protected:
    MonochromePcTest() : SimulatedPcTest(sim::Config{.adapter = sim::Adapter::Monochrome}) {}
};
