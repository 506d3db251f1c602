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
// firmware's wait in calls of at most 32 ticks of the real-time clock
// (1,024 a second), each asking for 976 us a tick, less one.
inline std::vector<std::string> DelayLines(unsigned units, uint64_t clockBefore = 0) {
    std::vector<std::string> lines;
    uint64_t ticks = (uint64_t{units} * 1024 + 50) / 100;
    uint64_t tick = clockBefore * 1024 / 1000000;
    while (ticks != 0) {
        const uint64_t chunk = ticks < 32 ? ticks : 32;
        const unsigned microseconds = static_cast<unsigned>(chunk * 976 - 1);
        char regs[64];
        std::snprintf(regs, sizeof regs, "AX=8600 BX=0000 CX=%04X DX=%04X", microseconds >> 16,
                      microseconds & 0xFFFF);
        lines.push_back(std::string("int 15h ") + regs + " -> " + regs);
        tick += chunk;
        const uint64_t end = (tick * 1000000 + 1023) / 1024;
        lines.push_back("wait " + std::to_string(end - clockBefore) + " us (clock " + std::to_string(end) + " us)");
        clockBefore = end;
        ticks -= chunk;
    }
    return lines;
}

class SimulatedPcTest : public ::testing::Test {
protected:
    explicit SimulatedPcTest(const sim::Config& config = sim::Config{})
        : pc_(KeepingTimeline(config)), installed_(pc_) {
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
    static sim::Config KeepingTimeline(sim::Config config) {
        config.keepSpeakerTimeline = true;
        return config;
    }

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
