// A 16-bit linear congruential generator: seed * 2053 + 13839, mod 65536.
#include "machine.h"

namespace {

constexpr uint16_t NextSeed(uint16_t seed) {
    // Widen before multiplying so the product never overflows the host's int.
    return static_cast<uint16_t>(static_cast<uint32_t>(seed) * 2053u + 13839u);
}

}  // namespace

void SeedRandom(Word n) { State.Seed = NextSeed(Unsigned(n)); }

Word Random() {
    State.Seed = NextSeed(State.Seed);
    return static_cast<Word>(State.Seed);
}
