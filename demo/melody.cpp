// The scale melody: C5 up to C6 in long notes, a rest, and back down short.
#include "demo.h"
#include "variables.h"

namespace {

// Indexed 1 to 8 by the loops below.
constexpr Word Notes[9] = {0, 523, 587, 659, 698, 784, 880, 988, 1046};

}  // namespace

void ScaleMelody() {
    for (Index = 1; Index <= 8; ++Index) Tone(Notes[Index], 100);
    Tone(0, 100);
    for (Index = 8; Index >= 1; --Index) Tone(Notes[Index], 50);
}
