// Parses pcsim's options strictly: any unknown option or bad value is an
// error, and nothing runs.
#include "programs/pcsim_options.h"

#include <cerrno>
#include <cstdlib>

namespace pcsim {

namespace {

constexpr unsigned long MaxScale = 16;
constexpr unsigned long MaxInstructionLimit = 1'000'000'000'000'000;
constexpr double MaxTimeLimitSeconds = 86400;

// Decimal, or hexadecimal written 0x87 or 87h.
std::optional<unsigned long> ParseNumber(const std::string& text, unsigned long limit) {
    if (text.empty()) return std::nullopt;
    std::string digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    } else if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
        digits.pop_back();
        base = 16;
    }
    for (char c : digits) {
        const bool ok = base == 10 ? (c >= '0' && c <= '9')
                                   : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                                      (c >= 'A' && c <= 'F'));
        if (!ok) return std::nullopt;
    }
    errno = 0;
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, base);
    if (errno != 0 || value > limit) return std::nullopt;
    return value;
}

// Seconds as 10, 2.5 or 0.05, to the millisecond; nullopt unless at least 1 ms.
std::optional<std::chrono::milliseconds> ParseSeconds(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !(seconds <= MaxTimeLimitSeconds)) return std::nullopt;
    const auto milliseconds = static_cast<long long>(seconds * 1000 + 0.5);
    if (milliseconds < 1) return std::nullopt;
    return std::chrono::milliseconds(milliseconds);
}

}  // namespace

const char* UsageText() {
    return "usage: pcsim [options] [PROGRAM.COM]\n"
           "Runs the demonstration, or the DOS program given, on a simulated PC; the\n"
           "report (the program's output) goes to standard output.\n"
           "  --display color|mono  display adapter (default color)\n"
           "  --memory KB           memory size the firmware reports, 0 to 65535 (default 640)\n"
           "  --initial-mode N      video mode reported before the first mode set, 0 to 255,\n"
           "                        decimal or hex as 0x87 or 87h (default 3, or 7 on mono)\n"
           "  --trace FILE          write every firmware call and port access to FILE\n"
           "  --screen FILE.png     write a picture of the display as the run ends\n"
           "  --scale N             enlarge the picture and the window N times, 1 to 16 (default 2)\n"
           "  --wav FILE.wav        write the speaker's sound (48 kHz, 16-bit mono)\n"
           "  --no-sound            do not play the speaker live (--fast never does)\n"
           "  --no-window           do not show the display in a window (--fast never does)\n"
           "  --no-firmware-wait    the firmware refuses its wait (int 15h function 86h),\n"
           "                        as on a PC/XT: delays fall back to the count-down loop\n"
           "  --fast                waits take no real time\n"
           "  --strict-firmware     with PROGRAM.COM: every firmware and DOS call changes\n"
           "                        each register and flag it does not name as an output\n"
           "  --instruction-limit N with PROGRAM.COM: end it after N instructions\n"
           "                        (default 1000000000)\n"
           "  --time-limit SECONDS  with PROGRAM.COM: end it after this much real time,\n"
           "                        its own waits not counted (default 10)\n"
           "  --help                show this help\n";
}

std::variant<Options, OptionError> ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    options.machine.pacing = sim::Pacing::RealTime;
    std::optional<std::string> programOption;  // the last option that needs a program
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--fast") {
            options.machine.pacing = sim::Pacing::None;
        } else if (option == "--display") {
            const auto display = value();
            if (display == "color") {
                options.machine.adapter = sim::Adapter::Colour;
            } else if (display == "mono") {
                options.machine.adapter = sim::Adapter::Monochrome;
            } else {
                return OptionError{"pcsim: --display needs color or mono"};
            }
        } else if (option == "--memory") {
            const auto text = value();
            const auto kb = text ? ParseNumber(*text, 65535) : std::nullopt;
            if (!kb) return OptionError{"pcsim: --memory needs a size in KB from 0 to 65535"};
            options.machine.memoryKb = static_cast<uint16_t>(*kb);
        } else if (option == "--initial-mode") {
            const auto text = value();
            const auto mode = text ? ParseNumber(*text, 255) : std::nullopt;
            if (!mode) return OptionError{"pcsim: --initial-mode needs a mode from 0 to 255"};
            options.machine.initialMode = static_cast<uint8_t>(*mode);
        } else if (option == "--trace") {
            const auto path = value();
            if (!path || path->empty()) return OptionError{"pcsim: --trace needs a file name"};
            options.tracePath = *path;
        } else if (option == "--screen") {
            const auto path = value();
            if (!path || path->empty()) return OptionError{"pcsim: --screen needs a file name"};
            options.screenPath = *path;
        } else if (option == "--scale") {
            const auto text = value();
            const auto scale = text ? ParseNumber(*text, MaxScale) : std::nullopt;
            if (!scale || *scale < 1) return OptionError{"pcsim: --scale needs a whole number from 1 to 16"};
            options.screenScale = static_cast<int>(*scale);
            options.scaleGiven = true;
        } else if (option == "--wav") {
            const auto path = value();
            if (!path || path->empty()) return OptionError{"pcsim: --wav needs a file name"};
            options.wavPath = *path;
        } else if (option == "--no-firmware-wait") {
            options.machine.firmwareWait = false;
        } else if (option == "--no-sound") {
            options.sound = false;
        } else if (option == "--no-window") {
            options.window = false;
        } else if (option == "--strict-firmware") {
            options.program.strictFirmware = true;
            programOption = option;
        } else if (option == "--instruction-limit") {
            const auto text = value();
            const auto limit = text ? ParseNumber(*text, MaxInstructionLimit) : std::nullopt;
            if (!limit || *limit < 1) {
                return OptionError{"pcsim: --instruction-limit needs a whole number from 1 to 10^15"};
            }
            options.program.limits.instructions = *limit;
            programOption = option;
        } else if (option == "--time-limit") {
            const auto text = value();
            const auto limit = text ? ParseSeconds(*text) : std::nullopt;
            if (!limit) return OptionError{"pcsim: --time-limit needs seconds from 0.001 to 86400"};
            options.program.limits.time = *limit;
            programOption = option;
        } else if (!option.empty() && option[0] != '-' && !options.programPath) {
            options.programPath = option;
        } else if (!option.empty() && option[0] != '-') {
            return OptionError{"pcsim: one program at a time ('" + *options.programPath + "' and '" + option + "')"};
        } else {
            return OptionError{"pcsim: unknown option '" + option + "' (see pcsim --help)"};
        }
    }
    if (programOption && !options.programPath) {
        return OptionError{"pcsim: " + *programOption + " needs a PROGRAM.COM"};
    }
    return options;
}

}  // namespace pcsim
