// How the fuzzer's input becomes a simulated PC and a sequence of calls of
// the routine set. Bytes past the end of the input read as 0.
//
// Layout: a machine header, then calls until the input ends.
//   byte 0     bit 0: monochrome adapter; bit 1: start mode given;
//              bit 2: the firmware refuses its wait (delays count down);
//              other bits unused (every call is traced)
//   byte 1     start mode (used when bit 1 of byte 0 is set)
//   bytes 2-3  memory size in KB, low byte first
//   byte 4     port 61h at start
//   call       routine byte ((byte & 3Fh) mod 9 selects the routine), then
//              one little-endian Word per argument.
//
// Tone's duration: a delay costs the PC a firmware call per 32 ticks of the
// clock (21,000 calls for 65,535 units, or 65,535 passes of the count-down
// loop), while every other call costs one. So a duration is taken modulo
// 64, except in the input's first Tone whose routine byte has bits 6 and 7
// both set: that one is the duration word shifted right by twice
// (byte & 3Fh) div 9, 0 to 12 bits. Every duration stays reachable (shift
// 0 takes it whole), long ones are the rarest, and an input makes one long
// wait at most.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "machine/machine.h"
#include "platform/sim/simulated_pc.h"

namespace fuzz {

enum class Routine : uint8_t {
    SetMode, GetMode, GetCursor, MemorySize, SeedRandom, Random, Plot, ReadDot, Tone,
};
constexpr int RoutineCount = 9;

struct Call {
    Routine routine = Routine::GetMode;
    std::array<Word, 3> arguments{};
};

// "Plot(5, -1, 3)", for reports.
std::string Describe(const Call& call);

class CallStream {
public:
    CallStream(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Read first, once.
    sim::Config machine();
    std::optional<Call> next();

private:
    uint8_t byte();
    Word word();

    const uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool longDurationTaken_ = false;
};

}  // namespace fuzz
