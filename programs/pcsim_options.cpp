// Parses pcsim's options strictly: any unknown option or bad value is an
// error, and nothing runs.
#include "programs/pcsim_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "programs/command_line.h"

namespace pcsim {

namespace {

// Turns the words of the command line into one Options value, or into a single error message at
// the first failure. One table, Rules, drives this: it gives the command-line reader its option
// names and gives ParseOptions the setter that checks and stores each value. The setters write
// straight into the Options being built, and a failure returns an OptionError instead, so the
// caller never sees a half-filled one. Words that are not options go to TakeProgram, which tells
// the program from its arguments. Checks that depend on the whole line wait until every word has
// been taken.
constexpr unsigned long MaxScale = 16;
// Needs an unsigned long of 64 bits. The refusal texts in Rules spell these limits out by hand, so
// a limit changed here must be changed there too, and in the usage text where it appears.
constexpr unsigned long MaxInstructionLimit = 1'000'000'000'000'000;
constexpr double MaxTimeLimitSeconds = 86400;
constexpr unsigned long MaxInstructionNanoseconds = 1'000'000'000;

// Decimal, or hexadecimal written 0x87 or 87h.
std::optional<unsigned long> ParseNumber(const std::string& text, unsigned long limit) {
    // strtoul gives 0 for an empty string, so without this test an empty value would pass as the
    // number 0.
    if (text.empty()) return std::nullopt;
    std::string digits = text;
    int base = 10;
    // The prefix needs at least one digit after it: a bare "0x" stays decimal and is refused at
    // its x. "0x87" becomes "87" in base 16, which is 135. Prefix and suffix exclude each other,
    // so "0x87h" leaves "87h" and the h is refused below.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    } else if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
        // "87h" becomes "87" in base 16, again 135, while "87" alone stays decimal. A lone "h"
        // does not get here and fails as a decimal digit.
        digits.pop_back();
        base = 16;
    }
    // strtoul by itself would skip leading spaces, take a sign (wrapping "-1" to a huge value) and
    // stop quietly at the first bad character. Checking every character first means the whole text
    // is the number.
    for (char c : digits) {
        const bool ok = base == 10 ? (c >= '0' && c <= '9')
                                   : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                                      (c >= 'A' && c <= 'F'));
        if (!ok) return std::nullopt;
    }
    // strtoul reports overflow only through errno and does not clear it on success, so a value
    // left by an earlier call would make a good number look bad.
    errno = 0;
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, base);
    if (errno != 0 || value > limit) return std::nullopt;
    return value;
}

// Seconds as 10, 2.5 or 0.05, to the millisecond; nullopt unless at least 1 ms.
std::optional<std::chrono::milliseconds> ParseSeconds(const std::string& text) {
    // Keeps out what strtod would otherwise accept: signs, spaces, exponents, hexadecimal, "inf"
    // and "nan".
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // Text left over means a malformed number: "1.2.3" stops at its second point, and "." converts
    // nothing. The upper bound must be tested before the cast below, because converting a double
    // too large for long long is undefined. A very long row of digits becomes infinity and is
    // refused here.
    if (*end != '\0' || !(seconds <= MaxTimeLimitSeconds)) return std::nullopt;
    // Adding 0.5 before the cast rounds to the nearest millisecond: 0.0006 gives 1.1 and so 1 ms,
    // while 0.0004 gives 0.9 and so 0, which the next test refuses.
    const auto milliseconds = static_cast<long long>(seconds * 1000 + 0.5);
    if (milliseconds < 1) return std::nullopt;
    return std::chrono::milliseconds(milliseconds);
}

// One option: its name, what it does to the options, and the message when
// its value is missing or refused.
struct Rule {
    // Also says whether the option takes a value, which ParseOptions checks before it calls apply.
    host::OptionName name;
    // A plain function pointer, so a lambda in the table cannot capture anything. An option that
    // takes no value is given an empty string.
    bool (*apply)(Options&, const std::string& value);  // false: the value is refused
    // Written without the "pcsim: " that ParseOptions puts in front. It stays empty where apply
    // cannot fail.
    const char* refusal = "";
    // Tested only after the whole line is read, so the option may stand before the program's name.
    bool needsProgram = false;
    bool namesAnOutput = false;  // its value is a file pcsim writes
};

std::string LowerCase(std::string text) {
    // tolower is undefined for negative values other than EOF, which a plain char can hold for
    // bytes above 127; hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Both spellings, in any case: the project writes "colour", the firmware's
// documents "color".
bool SetDisplay(Options& options, const std::string& value) {
    const std::string name = LowerCase(value);
    if (name != "colour" && name != "color" && name != "mono") return false;
    // Anything but "mono" counts as colour here, which holds only because the line above has
    // refused every other name.
    options.machine.adapter = name == "mono" ? sim::Adapter::Monochrome : sim::Adapter::Colour;
    return true;
}

// The limit of 65535 is what lets the cast to 16 bits keep the value whole. Zero is accepted, and
// a refused value leaves the options as they were.
bool SetMemory(Options& options, const std::string& value) {
    const auto kb = ParseNumber(value, 65535);
    if (kb) options.machine.memoryKb = static_cast<uint16_t>(*kb);
    return kb.has_value();
}

// The limit of 255 makes the cast to 8 bits exact. Hexadecimal works as well: "87h" stores 135.
bool SetInitialMode(Options& options, const std::string& value) {
    const auto mode = ParseNumber(value, 255);
    if (mode) options.machine.initialMode = static_cast<uint8_t>(*mode);
    return mode.has_value();
}

// ParseNumber has only an upper limit, so zero is refused here. scaleGiven records that the user
// chose the scale, since --scale=2 would otherwise look the same as the default of 2.
bool SetScale(Options& options, const std::string& value) {
    const auto scale = ParseNumber(value, MaxScale);
    if (!scale || *scale < 1) return false;
    options.screenScale = static_cast<int>(*scale);
    options.scaleGiven = true;
    return true;
}

// Standard output carries the report, so "-" names no output: it is
// refused (before any rule sees it) rather than taken as a file of that name.
constexpr const char* StandardOutputName = "-";

// Shared by the options that name an output file. An empty name is refused because a path that is
// set counts as an output asked for. When an option is repeated, the later name replaces the
// earlier one.
bool SetPath(std::optional<std::string>& path, const std::string& value) {
    if (value.empty()) return false;
    path = value;
    return true;
}

// The other picture format a name's extension asks for (shot.jpg), which
// pcsim does not write; empty for .png and for any name that asks for no
// known picture format (a device, a FIFO, screen.out).
std::string OtherPictureFormat(const std::string& path) {
    // The folders are cut off first, so that a dot in one of them is not taken for an extension:
    // "out.gif/screen" leaves "screen", which has none.
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // A name whose only dot comes first, such as ".gif", is a hidden file and not a picture
    // format.
    if (dot == std::string::npos || dot == 0) return "";
    // Only the part after the last dot counts, in any case: "shot.old.JPG" gives "jpg" and is
    // reported as JPEG.
    const std::string extension = LowerCase(name.substr(dot + 1));
    if (extension == "png") return "";
    // Compared with an extension already in lower case, so the entries must be in lower case too.
    static const std::pair<const char*, const char*> Known[] = {
        {"jpg", "JPEG"}, {"jpeg", "JPEG"}, {"gif", "GIF"},   {"bmp", "BMP"},  {"webp", "WebP"},
        {"tif", "TIFF"}, {"tiff", "TIFF"}, {"ppm", "PPM"},   {"svg", "SVG"},  {"pdf", "PDF"},
        {"avif", "AVIF"}, {"heic", "HEIC"}, {"ico", "ICO"},
    };
    for (const auto& [known, format] : Known) {
        if (extension == known) return format;
    }
    return "";
}

// Zero is refused, so it cannot serve as a way to ask for no limit.
bool SetInstructionLimit(Options& options, const std::string& value) {
    const auto limit = ParseNumber(value, MaxInstructionLimit);
    if (!limit || *limit < 1) return false;
    options.program.limits.instructions = *limit;
    return true;
}

// ParseSeconds enforces both ends of the range, so only the storing is left: "0.05" is kept as 50
// ms.
bool SetTimeLimit(Options& options, const std::string& value) {
    const auto limit = ParseSeconds(value);
    if (limit) options.program.limits.time = *limit;
    return limit.has_value();
}

// Zero is refused because instructions that take no time have their own option,
// --no-instruction-time. Both set the same field, so the later one on the line wins.
bool SetInstructionTime(Options& options, const std::string& value) {
    const auto ns = ParseNumber(value, MaxInstructionNanoseconds);
    if (!ns || *ns < 1) return false;
    options.machine.instructionTime = sim::InstructionTime::Nanoseconds(*ns);
    return true;
}

// dos::ParseDate alone decides which dates are accepted; the range quoted in this option's refusal
// text has to agree with it.
bool SetDate(Options& options, const std::string& value) {
    const auto date = dos::ParseDate(value.c_str());
    if (date) options.program.clock.date = *date;
    return date.has_value();
}

bool SetTime(Options& options, const std::string& value) {
    const auto time = dos::ParseTime(value.c_str());
    if (time) options.program.clock.time = *time;
    return time.has_value();
}

// The parser returns either an error or the whole list of keys. The error's content is dropped,
// and the user sees the fixed text from Rules instead.
bool SetKeys(Options& options, const std::string& value) {
    auto parsed = sim::ParseKeyScript(value);
    if (std::holds_alternative<sim::KeyScriptError>(parsed)) return false;
    options.keys = std::move(std::get<std::vector<sim::TimedScanCode>>(parsed));
    return true;
}

// Fields are given by position, so an entry that sets needsProgram must fill in the refusal first,
// even with "". Names must be unique, since RuleFor returns the first match. A new option needs an
// entry here and its lines in UsageText.
const Rule Rules[] = {
    {{"display", true}, SetDisplay, "--display needs colour (or color) or mono"},
    {{"memory", true}, SetMemory, "--memory needs a size in KB from 0 to 65535"},
    {{"initial-mode", true}, SetInitialMode, "--initial-mode needs a mode from 0 to 255"},
    {{"trace", true}, [](Options& options, const std::string& path) { return SetPath(options.tracePath, path); },
     "--trace needs a file name", false, true},
    {{"screen", true}, [](Options& options, const std::string& path) { return SetPath(options.screenPath, path); },
     "--screen needs a file name", false, true},
    {{"scale", true}, SetScale, "--scale needs a whole number from 1 to 16"},
    {{"wav", true}, [](Options& options, const std::string& path) { return SetPath(options.wavPath, path); },
     "--wav needs a file name", false, true},
    {{"no-sound"}, [](Options& options, const std::string&) { options.sound = false; return true; }},
    {{"no-window"}, [](Options& options, const std::string&) { options.window = false; return true; }},
    {{"no-firmware-wait"},
     [](Options& options, const std::string&) {
         options.machine.firmwareWait = false;
         return true;
     }},
    {{"fast"}, [](Options& options, const std::string&) { options.machine.pacing = sim::Pacing::None; return true; }},
    {{"strict-firmware"},
     [](Options& options, const std::string&) {
         options.program.strictFirmware = true;
         return true;
     },
     "", true},
    {{"instruction-limit", true}, SetInstructionLimit, "--instruction-limit needs a whole number from 1 to 10^15",
     true},
    {{"time-limit", true}, SetTimeLimit, "--time-limit needs seconds from 0.001 to 86400", true},
    {{"date", true}, SetDate, "--date needs a date from 1980-01-01 to 2099-12-31, as YYYY-MM-DD", true},
    {{"time", true}, SetTime, "--time needs a time of day as HH:MM:SS or HH:MM:SS.CC", true},
    {{"instruction-time", true}, SetInstructionTime, "--instruction-time needs nanoseconds from 1 to 10^9"},
    {{"no-instruction-time"},
     [](Options& options, const std::string&) {
         options.machine.instructionTime = sim::InstructionTime::None();
         return true;
     }},
    {{"keys", true}, SetKeys,
     "--keys needs a key script: characters, {Enter} and the like, {Ctrl+K}, {wait MS} (see docs/pcsim.md)"},
    {{"trace-interrupts"},
     [](Options& options, const std::string&) {
         options.machine.traceHardwareInterrupts = true;
         return true;
     }},
    {{"help", false, 'h'}, [](Options& options, const std::string&) { options.help = true; return true; }},
    {{"version"}, [](Options& options, const std::string&) { options.version = true; return true; }},
};

// Built from Rules on the first call and kept for the rest of the run, so the reader accepts just
// the names RuleFor can find, and the returned reference stays valid.
const std::vector<host::OptionName>& OptionNames() {
    static const std::vector<host::OptionName> names = [] {
        std::vector<host::OptionName> list;
        for (const Rule& rule : Rules) list.push_back(rule.name);
        return list;
    }();
    return names;
}

// Compares long names only, so -h must arrive here as "help".
const Rule& RuleFor(std::string_view name) {
    for (const Rule& rule : Rules) {
        if (name == rule.name.name) return rule;
    }
    return Rules[0];  // not reached: the command line names only these
}

// Returns nothing on success and an error otherwise. Whether programPath is set decides what a
// word means: of "A.COM x y", the first becomes the program, and x and y its arguments.
std::optional<OptionError> TakeProgram(Options& options, const std::string& path) {
    if (options.programPath) {
        options.programArguments.push_back(path);
        return std::nullopt;
    }
    // Only the program's name must not be empty; an empty word after it is kept as an argument.
    if (path.empty()) return OptionError{"pcsim: the name of PROGRAM.COM is empty"};
    options.programPath = path;
    return std::nullopt;
}

}  // namespace

// One string literal joined from its lines, so the caller has nothing to free. Its ranges and
// defaults are typed by hand and must follow the constants above and the defaults in Options.
const char* UsageText() {
    return "Usage: pcsim [OPTION]... [PROGRAM.COM [ARGUMENT]...]\n"
           "Run the PC demonstration, or the DOS program PROGRAM.COM (or an .EXE) with its\n"
           "command tail ARGUMENT..., on a simulated PC.\n"
           "Standard output carries the report (what the program writes) alone; messages\n"
           "go to standard error.\n"
           "\n"
           "Options:\n"
           "  --display=colour|mono    the display adapter: colour (modes 0 to 6, the\n"
           "                           default; also color) or monochrome (mode 7 only)\n"
           "  --memory=KB              memory size the firmware reports, 0 to 65535\n"
           "                           (default 640)\n"
           "  --initial-mode=N         video mode reported before the first mode set, 0 to\n"
           "                           255, decimal or hex as 0x87 or 87h (default 3, or 7\n"
           "                           on mono)\n"
           "  --trace=FILE             write every firmware call, port access and wait to\n"
           "                           FILE\n"
           "  --screen=FILE.png        write a picture of the display as the run ends, in\n"
           "                           PNG (a name such as FILE.jpg is refused)\n"
           "  --scale=N                enlarge the picture and the window N times, 1 to 16\n"
           "                           (default 2; the window takes less where 2 would not\n"
           "                           fit the screen)\n"
           "  --wav=FILE.wav           write the speaker's sound (48 kHz, 16-bit mono)\n"
           "  --no-sound               do not play the speaker live\n"
           "  --no-window              do not show the display in a window\n"
           "  --no-firmware-wait       the firmware refuses its wait (int 15h function 86h),\n"
           "                           as on a PC/XT: delays fall back to the count-down\n"
           "                           loop\n"
           "  --fast                   waits take no real time; no window, no live sound\n"
           "  --strict-firmware        with PROGRAM.COM: every firmware and DOS call changes\n"
           "                           each register and flag it does not name as an output\n"
           "  --instruction-limit=N    with PROGRAM.COM: end it after N instructions\n"
           "                           (default 1000000000)\n"
           "  --time-limit=SECONDS     with PROGRAM.COM: end it after this much real time,\n"
           "                           its own waits not counted (default 10)\n"
           "  --date=YYYY-MM-DD        with PROGRAM.COM: the date DOS gives at the start\n"
           "                           (default 1980-01-01)\n"
           "  --time=HH:MM:SS[.CC]     with PROGRAM.COM: the time of day DOS gives at the\n"
           "                           start (default 00:00:00.00)\n"
           "  --instruction-time=NS    each instruction, and each pass of the count-down\n"
           "                           loop, takes NS nanoseconds (default 3562: 17 clocks\n"
           "                           of a 4.77 MHz 8088)\n"
           "  --no-instruction-time    instructions take no time; only the firmware's wait\n"
           "                           advances the clock\n"
           "  --keys=SCRIPT            type these keys in virtual time, one every 100 ms:\n"
           "                           characters, {Enter}, {Esc}, {Up}, {F1}..., {Ctrl+C},\n"
           "                           {Ctrl+Break} (Ctrl-Break), {wait 500} (milliseconds),\n"
           "                           {{ for {\n"
           "  --trace-interrupts       the trace has a line for each hardware interrupt\n"
           "  -h, --help               show this help and exit\n"
           "      --version            show the version and exit\n"
           "\n"
           "A value may also follow its option as a word of its own (--memory 512). \"--\"\n"
           "ends the options, so that PROGRAM.COM and its arguments after it may begin\n"
           "with \"-\" (pcsim --fast -- TAIL.COM -x /y). PROGRAM.COM \"-\" is read whole\n"
           "from standard input before the run. An output named \"-\" is refused:\n"
           "standard output carries the report.\n"
           "\n"
           "Exit status:\n"
           "  0        the run ended and every output was written\n"
           "  1        an output could not be written, or standard output lost bytes\n"
           "  2        a bad command line; nothing runs\n"
           "  0-255    with PROGRAM.COM: the status the program ended with\n"
           "  100      PROGRAM.COM is missing, unreadable, empty or too large, or an .EXE\n"
           "           whose header cannot be loaded\n"
           "  101-110  PROGRAM.COM could not run to its end: 101 a service not provided,\n"
           "           102 an invalid instruction, 103 divide overflow, 104 outside the\n"
           "           PC's memory, 105 hlt, 106 --instruction-limit, 107 --time-limit,\n"
           "           108 the clock's limit, 109 a processor exception, 110 a key awaited\n"
           "           that nothing can type\n"
           "  128+N    signal N ended the run (130 also when the window was closed)\n"
           "A program's own status (int 21h function 4Ch) is passed on as it is: a\n"
           "program that ends itself with 100 to 110 is told from pcsim's stop by the\n"
           "line pcsim writes on standard error.\n";
}

// The notice is joined directly to the host's text, so any line break between them has to come
// from that text.
std::string VersionText() {
    return host::VersionText("pcsim") +
           "pcsim contains Unicorn, whose QEMU parts are licensed under the GNU GPL,\n"
           "version 2: a copy of pcsim may be passed on only under the terms of the GPL-2.\n";
}

// Options are applied in the order written, so a later one overrides an earlier one that sets the
// same field. --help does not cut the parsing short: a bad value elsewhere on the line is still
// refused.
std::variant<Options, OptionError> ParseOptions(const std::vector<std::string>& arguments) {
    const auto read = host::ReadCommandLine("pcsim", OptionNames(), arguments);
    // The reader was given the name "pcsim" for its messages, so its text is passed on without a
    // prefix.
    if (const auto* error = std::get_if<host::CommandLineError>(&read)) return OptionError{error->message};
    Options options;
    // These two starting values must be set before the loop; set after it, they would undo --fast
    // and --instruction-time.
    options.machine.pacing = sim::Pacing::RealTime;
    options.machine.instructionTime = sim::InstructionTime{};
    std::optional<std::string> programOption;  // the last option that needs a program
    for (const host::Argument& argument : std::get<std::vector<host::Argument>>(read)) {
        if (argument.isOperand()) {
            if (auto error = TakeProgram(options, *argument.value)) return *error;
            continue;
        }
        const Rule& rule = RuleFor(argument.option);
        // An absent value never equals "-", so it passes this test and is caught as missing below.
        if (rule.namesAnOutput && argument.value == StandardOutputName) {
            return OptionError{"pcsim: --" + std::string(rule.name.name) +
                               " cannot write to standard output ('-'): it carries the report; name a file"};
        }
        // Tested before apply runs, so a setter that expects a value is not called without one. A
        // missing value and a bad one give the same message.
        const bool missing = rule.name.takesValue && !argument.value;
        if (missing || !rule.apply(options, argument.value.value_or(""))) {
            return OptionError{std::string("pcsim: ") + rule.refusal};
        }
        // Each such option overwrites the one before: with --date and then --time but no program,
        // the message names --time.
        if (rule.needsProgram) programOption = "--" + std::string(rule.name.name);
    }
    // Built only to learn whether the arguments can form a command tail. A string in the result is
    // the reason they cannot; a good tail is dropped, and the arguments stay in options as
    // separate words.
    if (const auto tail = dos::MakeCommandTail(options.programArguments); std::holds_alternative<std::string>(tail)) {
        return OptionError{"pcsim: " + std::get<std::string>(tail)};
    }
    // Done after the loop, so only the final name is judged: --screen=a.jpg followed by
    // --screen=b.png is accepted.
    if (options.screenPath) {
        if (const std::string format = OtherPictureFormat(*options.screenPath); !format.empty()) {
            return OptionError{"pcsim: --screen writes PNG, not " + format + " ('" + *options.screenPath +
                               "'): name the file .png"};
        }
    }
    // Asking for the help or the version is never refused for want of a program.
    if (programOption && !options.programPath && !options.help && !options.version) {
        return OptionError{"pcsim: " + *programOption + " needs a PROGRAM.COM"};
    }
    return options;
}

}  // namespace pcsim
