/*
 * Runs one program twice, each time on a simulated PC of its own, once stepped by the oracle and
 * once by the block processor, and compares what the two left behind. The oracle goes first,
 * because the number of instructions it counted becomes the processor's limit. Programs the oracle
 * could not follow drop out before anything is compared, ends that depend on where Unicorn's
 * blocks begin are judged loosely, and the rest must match in end, console output and trace. A
 * second search repeats the pair at growing limits until their ends part.
 */
#include "fuzz/dos_program/oracle/agreement.h"

#include <sstream>
#include <variant>

#include "cpu/program_run.h"
#include "fuzz/dos_program/oracle/stepped_run.h"
#include "platform/sim/console_sink.h"
#include "platform/sim/simulated_pc.h"

namespace oracle {

namespace {

struct Observed {
    dos::RunEnd end;
    std::string output, trace;
    SteppedEnd stepped;  // the oracle's only
};

// Both runs are built from this one configuration: if their machines differed, the difference
// would be reported as a disagreement between processors.
sim::Config Machine() {
    sim::Config config;
    config.instructionTime = sim::InstructionTime{};
    return config;
}

// The run receives a PC with console and trace already attached and fills in only the end (and,
// for the oracle, the stepped part). Output and trace are collected here, the same way for both.
template <typename Run>
Observed Observe(Run run) {
    sim::SimulatedPc pc(Machine());
    sim::CollectingSink console;
    pc.setConsole(console);
    std::ostringstream trace;
    pc.startTrace(trace);
    Observed seen;
    run(pc, seen);
    // The stream was declared after the PC and is destroyed before it, so tracing has to stop
    // while the stream still exists.
    pc.stopTrace();
    seen.output = console.bytes();
    seen.trace = trace.str();
    return seen;
}

dos::RunSettings Settings(bool strict, uint64_t limit) {
    dos::RunSettings settings;
    settings.limits.instructions = limit;
    // A minute leaves it to the instruction limit to end a run of a few thousand instructions. An
    // end by the clock would vary with the host's speed and could differ between two equal runs.
    settings.limits.time = std::chrono::milliseconds(60'000);
    settings.strictFirmware = strict;
    // As DOS starts a program: with interrupts enabled.
    settings.interruptsEnabledAtStart = true;
    return settings;
}

Observed Processor(const dos::ComImage& image, bool strict, uint64_t limit) {
    const dos::RunSettings settings = Settings(strict, limit);
    return Observe([&](sim::SimulatedPc& pc, Observed& seen) { seen.end = dos::RunComProgram(pc, image, settings); });
}

// Unicorn reads code ahead to the end of a stretch of memory, and ends the
// run there with a fetch outside memory as it translates a block, before
// the block's first instructions run: where the block begins decides,
// and the two runs' blocks begin in different places.
// (Past the colour adapter's window, at C0000h, nothing answers: the fetch
// there is an invalid opcode.)
bool ReadAhead(const dos::RunEnd& end) {
    if (end.status == dos::InvalidInstruction) {
        return end.problem.ends_with("(nothing answers at linear address C0000h)");
    }
    if (end.status != dos::OutsideMemory || end.problem.find("fetch outside the PC's memory") == std::string::npos) {
        return false;
    }
    // The address must close the message. A fetch outside memory at another place returns false
    // and is compared in full.
    for (const char* stretchEnd : {"A0000h", "C0000h", "B8000h", "100000h"}) {
        if (end.problem.ends_with(stretchEnd)) return true;
    }
    return false;
}

// Unicorn gives up translating a block that holds some invalid instructions
// (a far jump through a register), before the instructions before it run.
bool GaveUp(const dos::RunEnd& end) {
    return end.problem.find("the emulator cannot translate") != std::string::npos ||
           end.problem.find("the emulator gave up") != std::string::npos;
}

// Reading ahead excuses a difference only if the other run was still going at its limit or read
// ahead too. If one run ends at A0000h and the other exits by itself, this is false and the ends
// are compared.
bool EitherReadAhead(const dos::RunEnd& a, const dos::RunEnd& b) {
    return (ReadAhead(a) && (b.status == dos::InstructionLimit || ReadAhead(b))) ||
           (ReadAhead(b) && (a.status == dos::InstructionLimit || ReadAhead(a)));
}

std::string Describe(const dos::RunEnd& end) {
    return std::to_string(end.status) + " \"" + end.problem + "\"";
}

// The message without its place.
std::string WithoutPlace(const std::string& problem) {
    // The pattern includes the space, so a colon inside an address does not match. "at X: still
    // running" becomes ": still running"; a message without the pattern is kept whole.
    const auto colon = problem.find(": ");
    return colon == std::string::npos ? problem : problem.substr(colon);
}

}  // namespace

Verdict Judge(const std::vector<uint8_t>& program, bool strict, uint64_t limit) {
    Verdict verdict;
    auto loaded = dos::LoadComImage(program, "program");
    // A program that does not load returns the default verdict: followed, no disagreement, no
    // instructions.
    if (!std::holds_alternative<dos::ComImage>(loaded)) return verdict;
    const auto& image = std::get<dos::ComImage>(loaded);
    const dos::RunSettings settings = Settings(strict, limit);
    const Observed oracle = Observe([&](sim::SimulatedPc& pc, Observed& seen) {
        seen.stepped = RunStepped(pc, image, settings);
        seen.end = seen.stepped.end;
    });
    if (!oracle.stepped.cannotFollow.empty()) {
        verdict.followed = false;
        verdict.whyNotFollowed = oracle.stepped.cannotFollow;
        return verdict;
    }
    const uint64_t count = oracle.stepped.instructions;
    verdict.instructions = count;
    const bool limited = oracle.end.status == dos::InstructionLimit;
    // If the oracle ended by itself after 12 instructions, the processor gets a limit of 12 and
    // must reach the same end within it; needing more would show as an instruction-limit end. If
    // the oracle was stopped by the limit, both get that same limit.
    const Observed run = Processor(image, strict, limited ? limit : count);
    std::ostringstream why;
    if (oracle.stepped.placeIsABlocks) {
        // Unicorn gave up on a block the oracle was to run (its engine is
        // lost), which the processor translated only up to the instruction
        // it cannot (cpu/code_exits.cpp).
        if (!GaveUp(run.end)) {
            verdict.followed = false;
            verdict.whyNotFollowed = "Unicorn gave up translating a block the processor ran";
            return verdict;
        }
        // Only status and message count here, since the oracle's place is that of a block. This
        // path returns before output and trace are compared.
        if (run.end.status != oracle.end.status || WithoutPlace(run.end.problem) != WithoutPlace(oracle.end.problem)) {
            why << "end: processor " << Describe(run.end) << ", oracle " << Describe(oracle.end) << "\n";
        }
        verdict.disagreement = why.str();
        return verdict;
    }
    if (EitherReadAhead(run.end, oracle.end) || GaveUp(run.end)) {
        verdict.unjudged = true;
        // Once the processor has given up, the two statuses must still match; a read-ahead excuses
        // the status as well.
        if (run.end.status != oracle.end.status && !EitherReadAhead(run.end, oracle.end)) {
            why << "end: processor " << Describe(run.end) << ", oracle " << Describe(oracle.end) << "\n";
        }
        verdict.disagreement = why.str();
        return verdict;
    }
    if (run.end.status != oracle.end.status || run.end.problem != oracle.end.problem) {
        why << "end with --instruction-limit " << (limited ? limit : count) << ": processor " << Describe(run.end)
            << ", oracle " << Describe(oracle.end) << "\n";
    }
    if (run.output != oracle.output) why << "console output differs\n";
    if (run.trace != oracle.trace) why << "trace differs:\n--- processor\n" << run.trace << "--- oracle\n" << oracle.trace;
    // The run with one instruction less pins the count from below: after an oracle run of 12, a
    // limit of 11 must stop the processor at the twelfth instruction, still running. A count of 0
    // is kept out because count - 1 is unsigned and would wrap to a huge limit.
    if (!limited && count >= 1) {
        const Observed shorter = Processor(image, strict, count - 1);
        const std::string expected = "at " + oracle.stepped.lastCounted + ": still running after " +
                                     std::to_string(count - 1) + " instructions (--instruction-limit)";
        // Only the count goes unjudged here; differences already found in the full run stay in the
        // verdict.
        if (EitherReadAhead(shorter.end, oracle.end) || GaveUp(shorter.end)) {
            verdict.unjudged = true;
        } else if ((shorter.end.status != dos::InstructionLimit || shorter.end.problem != expected)) {
            why << "end with --instruction-limit " << count - 1 << ": processor " << Describe(shorter.end)
                << ", oracle " << dos::InstructionLimit << " \"" << expected << "\"\n";
        }
    }
    verdict.disagreement = why.str();
    return verdict;
}

// Each limit runs both sides again from the start, so the work grows with the square of the limit
// reached. Only the ends are compared, without the allowances for read-ahead or giving up, so a
// difference that Judge excuses is returned here.
std::optional<FirstDifference> FindFirstDifference(const std::vector<uint8_t>& program, bool strict, uint64_t limit) {
    auto loaded = dos::LoadComImage(program, "program");
    if (!std::holds_alternative<dos::ComImage>(loaded)) return std::nullopt;
    const auto& image = std::get<dos::ComImage>(loaded);
    for (uint64_t k = 1; k <= limit; ++k) {
        const Observed oracle = Observe([&](sim::SimulatedPc& pc, Observed& seen) {
            seen.stepped = RunStepped(pc, image, Settings(strict, k));
            seen.end = seen.stepped.end;
        });
        if (!oracle.stepped.cannotFollow.empty()) return std::nullopt;
        const Observed run = Processor(image, strict, k);
        if (run.end.status != oracle.end.status || run.end.problem != oracle.end.problem) {
            return FirstDifference{k, Describe(run.end), Describe(oracle.end)};
        }
        // The oracle ended by itself within k instructions and the processor agreed, so a higher
        // limit would only repeat this run.
        if (oracle.end.status != dos::InstructionLimit) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace oracle
