// Keys typed by a script in virtual time, for runs with no person at the
// keyboard: every run with the same script gets the same keys at the same
// moments. The script's text:
//   a character        the key that types it (US layout), with Shift when needed
//   {Enter} {Esc} {Tab} {Backspace} {Space} {Up} {Down} {Left} {Right}
//   {Home} {End} {PgUp} {PgDn} {Ins} {Del} {F1} ... {F10} {ScrollLock}
//   {Pause} (or {Break})  the Pause/Break key: E1 1D 45 E1 9D C5
//   {Ctrl+K} {Alt+K} {Shift+K}  a key (a character or a name) with Ctrl, Alt or Shift held;
//                      {Ctrl+Break} is Ctrl-Break: Ctrl, then E0 46 E0 C6
//   {wait MS}          MS more milliseconds before the next key
//   {{                 the character {
// Key by key: pressed at 100 ms of the clock, then every 100 ms (plus the
// waits), and released 50 ms after it was pressed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/sim/key_source.h"

namespace sim {

struct TimedScanCode {
    uint64_t at = 0;  // microseconds of the virtual clock
    uint8_t code = 0;
    bool operator==(const TimedScanCode&) const = default;
};

struct KeyScriptError {
    std::string message;  // what in the script is wrong, in a few words
};

// The scan codes of a script's keys, in order; or what is wrong with it.
std::variant<std::vector<TimedScanCode>, KeyScriptError> ParseKeyScript(std::string_view script);

class KeyScript final : public KeySource {
public:
    static constexpr uint64_t FirstKeyAt = 100'000;
    static constexpr uint64_t KeyInterval = 100'000;
    static constexpr uint64_t HeldFor = 50'000;

    explicit KeyScript(std::vector<TimedScanCode> codes) : codes_(std::move(codes)) {}

    std::optional<uint8_t> nextScanCode(uint64_t nowMicroseconds) override;
    bool mayDeliverMore() const override { return next_ < codes_.size(); }

private:
    std::vector<TimedScanCode> codes_;
    std::size_t next_ = 0;
};

}  // namespace sim
