// Judges the block processor by the oracle over COUNT programs of a kind,
// from seed FIRST on; prints the programs that disagree (as hex) and the
// figures, and exits 1 if any did.
//   oracle_fuzz KIND COUNT [FIRST]   (KIND: random, structured, self-modifying, prefixed)
// or runs one program as the oracle does, for a closer look at a finding:
//   oracle_fuzz --run FILE.COM LIMIT [--strict] [--steps]
// (--steps: each instruction as it begins, with the registers)
// or finds the smallest instruction limit at which a seed's two runs end
// otherwise (the instruction where they part):
//   oracle_fuzz --first-difference KIND SEED
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <iterator>
#include <string>
#include <variant>

#include "fuzz/dos_program/oracle/agreement.h"
#include "fuzz/dos_program/oracle/program_kinds.h"
#include "fuzz/dos_program/oracle/stepped_run.h"
#include "platform/sim/console_sink.h"

namespace {

// Returns 2 if the file does not load, otherwise 0 however the program ended. A file that cannot
// be opened reads as no bytes, which the loader refuses.
int RunOne(const char* path, uint64_t limit, bool strict, bool steps) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto loaded = dos::LoadComImage(bytes, path);
    if (!std::holds_alternative<dos::ComImage>(loaded)) return 2;
    sim::Config config;
    config.instructionTime = sim::InstructionTime{};
    sim::SimulatedPc pc(config);
    sim::CollectingSink console;
    pc.setConsole(console);
    dos::RunSettings settings;
    settings.limits.instructions = limit;
    settings.strictFirmware = strict;
    const oracle::SteppedEnd end = oracle::RunStepped(pc, std::get<dos::ComImage>(loaded), settings, steps ? stdout : nullptr);
    // The joined "not followed" text is a temporary that lives until the whole printf statement is
    // done, so its pointer stays valid for the call.
    std::printf("status %d \"%s\" after %llu instructions, the last at %s%s\n", end.end.status, end.end.problem.c_str(),
                static_cast<unsigned long long>(end.instructions), end.lastCounted.c_str(),
                end.cannotFollow.empty() ? "" : (", not followed: " + end.cannotFollow).c_str());
    return 0;
}


// The loop takes each kind by reference, so the pointer returned is into the table itself and
// outlives the call. An unknown name is reported here, and callers need only return 2.
const oracle::ProgramKind* KindNamed(const std::string& name) {
    for (const auto& kind : oracle::ProgramKinds) {
        if (oracle::KindName(kind) == name) return &kind;
    }
    std::fprintf(stderr, "oracle_fuzz: no kind '%s'\n", name.c_str());
    return nullptr;
}

// Strictness (odd seeds) and the limit of 3000 must stay equal to those of the batch loop in main,
// or a seed reported there would be run differently here.
int ShowFirstDifference(const oracle::ProgramKind& kind, uint64_t seed) {
    const auto found = oracle::FindFirstDifference(oracle::MakeProgram(kind, seed), seed % 2 == 1, 3000);
    if (!found) {
        std::printf("seed %llu: the two end alike at every limit\n", static_cast<unsigned long long>(seed));
        return 0;
    }
    std::printf("seed %llu, --instruction-limit %llu:\n  processor %s\n  oracle    %s\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(found->limit),
                found->processor.c_str(), found->oracle.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--run") {
        // Options are looked for after the file and the limit, in either order; an unknown one is
        // ignored.
        const auto given = [&](const char* option) {
            for (int i = 4; i < argc; ++i) {
                if (std::string(argv[i]) == option) return true;
            }
            return false;
        };
        return RunOne(argv[2], std::strtoull(argv[3], nullptr, 10), given("--strict"), given("--steps"));
    }
    if (argc == 4 && std::string(argv[1]) == "--first-difference") {
        const oracle::ProgramKind* kind = KindNamed(argv[2]);
        return kind ? ShowFirstDifference(*kind, std::strtoull(argv[3], nullptr, 10)) : 2;
    }
    // An option form with too few arguments gets this far as well: "--run FILE" has three, so
    // "--run" is taken for a kind and refused by name.
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: oracle_fuzz KIND COUNT [FIRST]\n");
        return 2;
    }
    const std::string name = argv[1];
    const uint64_t count = std::strtoull(argv[2], nullptr, 10);
    const uint64_t first = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 0;
    const oracle::ProgramKind* kind = KindNamed(name);
    if (!kind) return 2;
    uint64_t disagreed = 0, unfollowed = 0, unjudged = 0, instructions = 0;
    std::map<std::string, uint64_t> whyNotFollowed;
    // The seed alone decides the program and its firmware, so one finding can be repeated with a
    // COUNT of 1: seed 17 is odd and runs strict again. FIRST 5 with COUNT 10 covers seeds 5 to
    // 14.
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const auto program = oracle::MakeProgram(*kind, seed);
        const oracle::Verdict verdict = oracle::Judge(program, seed % 2 == 1, 3000);
        // A program the oracle could not follow adds 0, since its verdict returns before the count
        // is set.
        instructions += verdict.instructions;
        if (!verdict.followed) {
            ++unfollowed;
            ++whyNotFollowed[verdict.whyNotFollowed];
        }
        if (verdict.unjudged) ++unjudged;
        // Programs not followed leave here, having no disagreement. An unjudged one can still
        // disagree, through its status for example, and is then counted in both figures.
        if (verdict.disagreement.empty()) continue;
        ++disagreed;
        std::string hex;
        for (uint8_t byte : program) {
            // Room for two digits and the terminating zero. The leading zero (10 gives "0a") keeps
            // two characters per byte, so the hex can be turned back into the program.
            char text[4];
            std::snprintf(text, sizeof text, "%02x", byte);
            hex += text;
        }
        std::printf("seed %llu%s: %s\n%s", static_cast<unsigned long long>(seed), seed % 2 ? " (strict)" : "",
                    hex.c_str(), verdict.disagreement.c_str());
    }
    std::printf("%s: %llu programs from seed %llu, %llu disagree, %llu not followed, %llu ended by Unicorn's "
                "translation (count not judged), %llu instructions\n",
                name.c_str(), static_cast<unsigned long long>(count), static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(disagreed), static_cast<unsigned long long>(unfollowed),
                static_cast<unsigned long long>(unjudged), static_cast<unsigned long long>(instructions));
    for (const auto& [why, times] : whyNotFollowed) {
        std::printf("  not followed %llu times: %s\n", static_cast<unsigned long long>(times), why.c_str());
    }
    // Programs not followed or not judged do not fail the batch; they show only in the figures.
    // Status 2 is kept for bad arguments and files that do not load.
    return disagreed == 0 ? 0 : 1;
}
