// The block processor's run of a program against the oracle's: status,
// place and message, console output, trace and count, the count through
// --instruction-limit K (the run as the oracle's) and K - 1 (ended at the
// oracle's last instruction, which has not run).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace oracle {

struct Verdict {
    bool followed = true;      // false: the oracle could not follow the program
    std::string whyNotFollowed;
    std::string disagreement;  // empty when the two agree
    uint64_t instructions = 0;
    // A run ended as Unicorn read code ahead past the end of a stretch of
    // memory, or gave up translating a block (agreement.cpp): where its
    // blocks begin decides, and the count and place are not judged.
    bool unjudged = false;
};

// Both run with the instruction time of the first PCs, at most `limit`
// instructions, the strict firmware when `strict`.
Verdict Judge(const std::vector<uint8_t>& program, bool strict, uint64_t limit);

// For a closer look at a disagreement: the smallest instruction limit, up
// to `limit`, at which the two runs end otherwise, with both ends; nothing
// if they end alike at every limit.
struct FirstDifference {
    uint64_t limit = 0;
    std::string processor, oracle;
};
std::optional<FirstDifference> FindFirstDifference(const std::vector<uint8_t>& program, bool strict, uint64_t limit);

}  // namespace oracle
