// Speaker tones: timer counter 2 as a square wave, gated through port 61h.
#include "machine.h"

#include "platform/pc.h"
#include "platform/ports.h"

namespace {

// Frequencies below this would need a divisor beyond 16 bits.
constexpr Word LowestFrequency = 21;

// The dividend is the program's own constant, not the timer clock, so the
// pitch that sounds is about 0.897 of the one asked for.
constexpr uint32_t DivisorDividend = 1331000;

}  // namespace

void Tone(Word frequency, Word duration) {
    if (duration == 0) return;
    if (frequency == 0) {
        pc::delay(Unsigned(duration));
        return;
    }
    if (frequency < LowestFrequency) frequency = LowestFrequency;

    pc::outPort(pc::TimerCommandPort, pc::TimerCounter2SquareWave);
    const uint16_t divisor = static_cast<uint16_t>(DivisorDividend / Unsigned(frequency));
    pc::outPort(pc::TimerCounter2Port, static_cast<uint8_t>(divisor & 0xFFu));
    pc::outPort(pc::TimerCounter2Port, static_cast<uint8_t>(divisor >> 8));

    const uint8_t held = pc::inPort(pc::SystemControlPortB);
    pc::outPort(pc::SystemControlPortB,
                static_cast<uint8_t>(held | pc::Counter2GateBit | pc::SpeakerDataBit));
    pc::delay(Unsigned(duration));
    pc::outPort(pc::SystemControlPortB, held);
}
