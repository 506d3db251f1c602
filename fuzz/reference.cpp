// The generator, the tone divisor and the clip window of the reference model.
#include "reference.h"

namespace fuzz::reference {

namespace {

constexpr uint32_t Multiplier = 2053;
constexpr uint32_t Increment = 13839;
// Without this floor a frequency of 20 would give 66550, too large for 16 bits; 21 gives 63380.
constexpr Word LowestFrequency = 21;
constexpr uint32_t DivisorDividend = 1331000;

}  // namespace

Word DeviceRow(Word y) { return static_cast<Word>(199 - y); }

bool InClipWindow(Word column, Word row) {
    return FirstRow <= row && row <= LastRow && FirstColumn <= column && column <= LastColumn;
}

// The product is formed in 32 bits, where even seed 65535 gives only 134,557,194, so the remainder
// is exact.
uint16_t NextSeed(uint16_t seed) { return static_cast<uint16_t>((seed * Multiplier + Increment) % 65536u); }

uint16_t DotCommand(Word colour) {
    return static_cast<uint16_t>(WritePixelFunction * 256u + LowerByte(colour));
}

uint16_t ToneDivisor(Word frequency) {
    // Negative frequencies are raised too, so the unsigned conversion below never sees one.
    const Word raised = frequency < LowestFrequency ? LowestFrequency : frequency;
    return static_cast<uint16_t>(DivisorDividend / static_cast<uint32_t>(raised));
}

}  // namespace fuzz::reference
