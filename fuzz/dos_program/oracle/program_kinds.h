// Programs for the oracle to judge the block processor by, each made from
// a seed: random bytes; structured code (loads and stores through every
// segment, loops, string instructions, ports, waits, DOS and firmware
// calls, faults, far jumps, code at the segment's end); the same with code
// that rewrites itself; and the same with prefixes before its instructions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oracle {

enum class ProgramKind { Random, Structured, SelfModifying, Prefixed };

constexpr ProgramKind ProgramKinds[] = {ProgramKind::Random, ProgramKind::Structured, ProgramKind::SelfModifying,
                                        ProgramKind::Prefixed};

std::string KindName(ProgramKind kind);
std::vector<uint8_t> MakeProgram(ProgramKind kind, uint64_t seed);

}  // namespace oracle
