// The reference model. It deliberately shares no code with machine/ or the
// simulated PC: a fault in either shows up as a disagreement.
#include "reference.h"

namespace fuzz::reference {

namespace {

constexpr int ScreenRows = 200;
constexpr int PlotColumns = 320;  // the clip window's width
constexpr int OddRowOffset = 0x2000;
constexpr int BytesPerRow = 80;
constexpr uint8_t XorBit = 0x80;

struct Location {
    int offset;
    int shift;
    uint8_t mask;
};

Location Locate(int bitsPerPoint, int column, int row) {
    const int pointsPerByte = 8 / bitsPerPoint;
    const int offset = (row % 2) * OddRowOffset + (row / 2) * BytesPerRow + column / pointsPerByte;
    const int shift = (pointsPerByte - 1 - column % pointsPerByte) * bitsPerPoint;
    return {offset, shift, static_cast<uint8_t>((1 << bitsPerPoint) - 1)};
}

}  // namespace

uint16_t NextSeed(uint16_t seed) { return static_cast<uint16_t>((seed * 2053u + 13839u) % 65536u); }

uint16_t ToneDivisor(Word frequency) {
    const int32_t raised = frequency < 21 ? 21 : frequency;
    return static_cast<uint16_t>(1331000 / raised);
}

int BitsPerPoint(sim::Adapter adapter, uint8_t mode) {
    if (adapter != sim::Adapter::Color) return 0;
    if (mode == 4 || mode == 5) return 2;
    if (mode == 6) return 1;
    return 0;
}

int PointsPerRow(int bitsPerPoint) { return bitsPerPoint == 1 ? 640 : 320; }

uint8_t PointAt(const VideoMemory& memory, int bitsPerPoint, int column, int row) {
    const Location at = Locate(bitsPerPoint, column, row);
    return static_cast<uint8_t>((memory[static_cast<std::size_t>(at.offset)] >> at.shift) & at.mask);
}

void Plot(VideoMemory& memory, int bitsPerPoint, Word x, Word y, Word colour) {
    if (bitsPerPoint == 0) return;
    if (x < 0 || x >= PlotColumns || y < 0 || y >= ScreenRows) return;

    const int column = x;
    const int row = ScreenRows - 1 - y;
    const uint8_t request = static_cast<uint8_t>(Unsigned(colour) % 256);
    const Location at = Locate(bitsPerPoint, column, row);
    const uint8_t old = PointAt(memory, bitsPerPoint, column, row);
    const uint8_t given = static_cast<uint8_t>(request & at.mask);
    const uint8_t point = (request & XorBit) ? static_cast<uint8_t>(old ^ given) : given;

    uint8_t& cell = memory[static_cast<std::size_t>(at.offset)];
    cell = static_cast<uint8_t>((cell & ~(at.mask << at.shift)) | (point << at.shift));
}

}  // namespace fuzz::reference
