// What the routine set must do, written out again independently of the
// code under test: the generator step, the tone divisor and the colour
// adapter's write-pixel rule on its own copy of video memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/machine.h"
#include "platform/sim/video_adapter.h"

namespace fuzz::reference {

using VideoMemory = std::array<uint8_t, sim::VideoAdapter::ColorMemoryBytes>;

uint16_t NextSeed(uint16_t seed);

// Counter 2's divisor for a tone of this frequency (not 0).
uint16_t ToneDivisor(Word frequency);

// Bits per point of a graphics mode on this adapter; 0 when there are none.
int BitsPerPoint(sim::Adapter adapter, uint8_t mode);
// Points per row of a graphics mode (320 or 640).
int PointsPerRow(int bitsPerPoint);

// The point at device column and row, which must lie on the screen.
uint8_t PointAt(const VideoMemory& memory, int bitsPerPoint, int column, int row);

// What Plot(x, y, colour) does to video memory in a mode with this many
// bits per point (0: nothing).
void Plot(VideoMemory& memory, int bitsPerPoint, Word x, Word y, Word colour);

}  // namespace fuzz::reference
