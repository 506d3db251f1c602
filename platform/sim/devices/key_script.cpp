// Reading a key script into timed make and break codes.
#include "platform/sim/devices/key_script.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>

#include "platform/sim/devices/keyboard_layout.h"

namespace sim {

namespace {

namespace kb = keyboard;

// What a character or a name resolves to. With pause set, code is left at 0 and not sent.
struct Key {
    uint8_t code = 0;
    bool shift = false;
    bool pause = false;  // the Pause/Break key, whose codes are its own
};

// What the 101-key keyboard sends as Pause/Break goes down (and nothing as
// it comes up): Pause's codes, or with Ctrl held, Break's.
constexpr uint8_t PauseCodes[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
// Make and break codes are both in the list, so press adds no release for this key.
constexpr uint8_t BreakCodes[] = {kb::ExtendedPrefix, kb::ScrollLock, kb::ExtendedPrefix,
                                  kb::ScrollLock | kb::BreakBit};

struct NamedKey {
    std::string_view name;
    uint8_t code;
};

// The names must be lower case, because KeyOfName lowers the script's text before comparing.
constexpr NamedKey Names[] = {
    {"enter", kb::Enter},    {"esc", kb::Escape},      {"tab", kb::Tab},          {"backspace", kb::Backspace},
    {"space", kb::Space},    {"up", kb::Up},           {"down", kb::Down},        {"left", kb::Left},
    {"right", kb::Right},    {"home", kb::Home},       {"end", kb::End},          {"pgup", kb::PageUp},
    {"pgdn", kb::PageDown},  {"ins", kb::Insert},      {"del", kb::Delete},      {"capslock", kb::CapsLock},
    {"numlock", kb::NumLock}, {"scrolllock", kb::ScrollLock},
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The unsigned char parameter matters: std::tolower is undefined for a negative char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// The unshifted table is searched first, so Shift is used only for a character that no key types
// without it. If several keys type it, the lowest code wins.
std::optional<Key> KeyOfCharacter(char character) {
    for (uint8_t code = 1; code <= kb::LastCharacterCode; ++code) {
        if (kb::Plain[code] == character) return Key{code, false};
    }
    for (uint8_t code = 1; code <= kb::LastCharacterCode; ++code) {
        if (kb::Shifted[code] == character) return Key{code, true};
    }
    return std::nullopt;
}

std::optional<Key> KeyOfName(std::string_view name) {
    // A single character is looked up before lowering, so {a} and {A} stay different keys.
    if (name.size() == 1) return KeyOfCharacter(name[0]);
    const std::string lower = Lower(name);
    for (const NamedKey& named : Names) {
        if (lower == named.name) return Key{named.code, false};
    }
    // Both names give the same key; whether Ctrl is held decides in press which codes it sends.
    if (lower == "pause" || lower == "break") return Key{0, false, true};
    if (lower.size() >= 2 && lower[0] == 'f') {
        const std::string digits = lower.substr(1);
        // At most two digits keeps std::stoi in range, and the size test above ensures there is at
        // least one.
        if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 2) {
            const int number = std::stoi(digits);
            // F1 to F10 have consecutive codes, so f3 is F1 + 2. f0 and f11 fall through as
            // unknown.
            if (number >= 1 && number <= 10) return Key{static_cast<uint8_t>(kb::F1 + number - 1), false};
        }
    }
    return std::nullopt;
}

// Turns keystrokes into timed codes along its own clock, next_, which each key and each wait moves
// on. Codes are appended key by key, so the list as a whole need not be in order of time.
class Typist {
public:
    void press(Key key, std::optional<uint8_t> modifier) {
        const uint64_t pressAt = next_;
        const uint64_t releaseAt = next_ + KeyScript::HeldFor;
        std::optional<uint8_t> held = modifier;
        // A modifier given in the script replaces the Shift the character would need: {ctrl+A}
        // holds only Ctrl.
        if (!held && key.shift) held = kb::LeftShift;
        // The modifier goes down before the key and comes up after it, at the same two times, so
        // the order of these pushes is what keeps A as Shift down, key down, key up, Shift up.
        if (held) codes_.push_back({pressAt, *held});
        if (key.pause) {
            const bool control = modifier == kb::Control;
            for (uint8_t code : control ? std::span<const uint8_t>(BreakCodes) : std::span<const uint8_t>(PauseCodes)) {
                codes_.push_back({pressAt, code});
            }
        } else {
            codes_.push_back({pressAt, key.code});
            codes_.push_back({releaseAt, static_cast<uint8_t>(key.code | kb::BreakBit)});
        }
        if (held) codes_.push_back({releaseAt, static_cast<uint8_t>(*held | kb::BreakBit)});
        // The interval runs from press to press, not from the release.
        next_ += KeyScript::KeyInterval;
    }
    // Adds to the interval the last key already left: {wait 500} moves the next press 500000
    // microseconds later.
    void wait(uint64_t milliseconds) { next_ += milliseconds * 1000; }
    // Moves the list out, so it is to be called once, after the last key.
    std::vector<TimedScanCode> codes() { return std::move(codes_); }

private:
    uint64_t next_ = KeyScript::FirstKeyAt;
    std::vector<TimedScanCode> codes_;
};

// "{...}" without its braces: a name, a modified key, or a wait.
std::optional<KeyScriptError> TakeBraced(std::string_view inside, Typist& typist) {
    const std::string lower = Lower(inside);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (lower.rfind("wait ", 0) == 0) {
        const std::string digits = lower.substr(5);
        // Nine digits at most keep std::stoull from throwing and the product in microseconds well
        // within 64 bits.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) {
            return KeyScriptError{"{wait MS} needs milliseconds, as {wait 500}"};
        }
        typist.wait(std::stoull(digits));
        return std::nullopt;
    }
    std::optional<uint8_t> modifier;
    // Taken from the original text, not the lowered copy, so that a single letter keeps its case.
    std::string_view name = inside;
    const auto plus = inside.find('+');
    // A plus at the very end is not a separator: {+} names the plus key itself, and {ctrl++}
    // splits at the first plus and leaves the second as the key.
    if (plus != std::string_view::npos && plus + 1 < inside.size()) {
        const std::string which = Lower(inside.substr(0, plus));
        if (which == "ctrl") modifier = kb::Control;
        if (which == "alt") modifier = kb::Alt;
        if (which == "shift") modifier = kb::LeftShift;
        if (!modifier) return KeyScriptError{"unknown modifier in {" + std::string(inside) + "}: Ctrl, Alt or Shift"};
        name = inside.substr(plus + 1);
    }
    const auto key = KeyOfName(name);
    if (!key) return KeyScriptError{"unknown key {" + std::string(inside) + "}"};
    typist.press(*key, modifier);
    return std::nullopt;
}

}  // namespace

std::variant<std::vector<TimedScanCode>, KeyScriptError> ParseKeyScript(std::string_view script) {
    Typist typist;
    for (std::size_t i = 0; i < script.size(); ++i) {
        // Must come before the single brace below, which would take the second brace as the start
        // of a name.
        if (script[i] == '{' && i + 1 < script.size() && script[i + 1] == '{') {
            typist.press(*KeyOfCharacter('{'), std::nullopt);
            ++i;
            continue;
        }
        if (script[i] == '{') {
            const auto close = script.find('}', i + 1);
            if (close == std::string_view::npos) return KeyScriptError{"a { without its }"};
            if (auto error = TakeBraced(script.substr(i + 1, close - i - 1), typist)) return *error;
            // Leaves i on the closing brace; the loop's increment steps past it.
            i = close;
            continue;
        }
        const auto key = KeyOfCharacter(script[i]);
        if (!key) return KeyScriptError{"no key types the character " + std::to_string(int{static_cast<unsigned char>(script[i])})};
        typist.press(*key, std::nullopt);
    }
    auto codes = typist.codes();
    // nextScanCode looks only at the next code, so the times must ascend. The sort must be stable,
    // since a modifier and its key share their times and only their order in the list separates
    // them.
    std::stable_sort(codes.begin(), codes.end(), [](const TimedScanCode& a, const TimedScanCode& b) { return a.at < b.at; });
    return codes;
}

// Hands out one code a call. If several are due, later calls return the rest in order, so a late
// caller loses none.
std::optional<uint8_t> KeyScript::nextScanCode(uint64_t nowMicroseconds) {
    if (next_ >= codes_.size() || codes_[next_].at > nowMicroseconds) return std::nullopt;
    return codes_[next_++].code;
}

}  // namespace sim
