// A fresh simulated PC for each test, installed as the one the platform
// calls reach, with its console and trace collected.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "platform/sim/simulated_pc.h"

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
