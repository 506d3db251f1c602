// Decoding of the fuzzer's input; see call_stream.h for the layout.
#include "call_stream.h"

namespace fuzz {

namespace {

constexpr uint8_t MonochromeFlag = 0x01;
constexpr uint8_t StartModeFlag = 0x02;
constexpr uint8_t NoFirmwareWaitFlag = 0x04;
constexpr uint8_t RoutineBits = 0x3F;
constexpr uint8_t LongDurationFlags = 0xC0;
constexpr uint16_t QuickDurations = 64;

constexpr std::array<const char*, RoutineCount> RoutineNames = {
    "SetMode", "GetMode", "GetCursor", "MemorySize", "SeedRandom", "Random", "Plot", "ReadDot", "Tone",
};

// Indexed by Routine's values, like RoutineNames. next() reads this many words per call, so
// changing a count shifts how the rest of an input decodes.
constexpr std::array<int, RoutineCount> ArgumentCounts = {1, 0, 1, 0, 1, 0, 3, 2, 2};

int ArgumentCount(Routine routine) { return ArgumentCounts[static_cast<std::size_t>(routine)]; }

}  // namespace

std::string Describe(const Call& call) {
    std::string text = RoutineNames[static_cast<std::size_t>(call.routine)];
    text += '(';
    for (int i = 0; i < ArgumentCount(call.routine); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(call.arguments[static_cast<std::size_t>(i)]);
    }
    return text + ')';
}

uint8_t CallStream::byte() { return position_ < size_ ? data_[position_++] : 0; }

Word CallStream::word() {
    // Two statements fix the order of the reads; inside one expression it would be unspecified.
    const uint8_t low = byte();
    const uint8_t high = byte();
    return static_cast<Word>(low | (high << 8));
}

sim::Config CallStream::machine() {
    const uint8_t flags = byte();
    // Read even when its flag is clear, so the calls start at the same offset in every input.
    const uint8_t startMode = byte();
    sim::Config config;
    config.adapter = (flags & MonochromeFlag) ? sim::Adapter::Monochrome : sim::Adapter::Colour;
    if (flags & StartModeFlag) config.initialMode = startMode;
    config.firmwareWait = !(flags & NoFirmwareWaitFlag);
    config.memoryKb = static_cast<uint16_t>(Unsigned(word()));
    config.port61AtStart = byte();
    config.pacing = sim::Pacing::None;
    return config;
}

std::optional<Call> CallStream::next() {
    // The end is tested only between calls: an input that stops inside one still yields it, with
    // the absent argument bytes as 0.
    if (position_ >= size_) return std::nullopt;
    const uint8_t selector = byte();
    Call call;
    call.routine = static_cast<Routine>((selector & RoutineBits) % RoutineCount);
    for (int i = 0; i < ArgumentCount(call.routine); ++i) call.arguments[static_cast<std::size_t>(i)] = word();
    if (call.routine != Routine::Tone) return call;
    Word& duration = call.arguments[1];
    if ((selector & LongDurationFlags) == LongDurationFlags && !longDurationTaken_) {
        longDurationTaken_ = true;
        // Selector FEh has low bits 62: 62 mod 9 is 8, Tone, and 62 div 9 is 6, so the shift is 12
        // and a duration of FFFFh becomes 15.
        const int shift = 2 * ((selector & RoutineBits) / RoutineCount);
        duration = static_cast<Word>(Unsigned(duration) >> shift);
    } else {
        // The remainder is taken unsigned to stay within 0 to 63: -1 gives 63, where a signed
        // remainder would stay -1.
        duration = static_cast<Word>(Unsigned(duration) % QuickDurations);
    }
    return call;
}

}  // namespace fuzz
