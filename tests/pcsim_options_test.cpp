// pcsim's command line: accepted values and the one-line errors.
#include <gtest/gtest.h>

#include "program_run.h"
#include "programs/pcsim_options.h"

namespace {

using pcsim::OptionError;
using pcsim::Options;
using pcsim::ParseOptions;

TEST(PcsimOptions, DefaultsAreTheColourPcInRealTimeWithSoundAndNoFiles) {
    const auto parsed = ParseOptions({});
    // ParseOptions returns either Options or an OptionError. std::get throws when the variant
    // holds the other one, so a command line refused by mistake fails the test here.
    const auto& options = std::get<Options>(parsed);
    EXPECT_EQ(options.machine.adapter, sim::Adapter::Colour);
    EXPECT_EQ(options.machine.memoryKb, 640);
    EXPECT_FALSE(options.machine.initialMode);
    EXPECT_EQ(options.machine.pacing, sim::Pacing::RealTime);
    EXPECT_TRUE(options.machine.firmwareWait);
    // The paths are optionals: an empty one means that the file was not asked for.
    EXPECT_FALSE(options.tracePath);
    EXPECT_FALSE(options.screenPath);
    EXPECT_FALSE(options.wavPath);
    EXPECT_EQ(options.screenScale, 2);
    EXPECT_TRUE(options.sound);
    EXPECT_TRUE(options.window);
}

TEST(PcsimOptions, AcceptsEveryOption) {
    // Memory and scale are given at their upper bounds, 65535 and 16; one more of either is
    // refused in the list of errors below.
    const auto parsed = ParseOptions({"--display", "mono", "--memory", "65535", "--initial-mode", "87h", "--trace",
                                      "t.txt", "--screen", "s.png", "--scale", "16", "--wav", "m.wav", "--no-sound",
                                      "--no-window", "--fast", "--no-firmware-wait"});
    const auto& options = std::get<Options>(parsed);
    EXPECT_EQ(options.machine.adapter, sim::Adapter::Monochrome);
    EXPECT_EQ(options.machine.memoryKb, 65535);
    EXPECT_EQ(options.machine.initialMode, 0x87);
    EXPECT_EQ(options.tracePath, "t.txt");
    EXPECT_EQ(options.screenPath, "s.png");
    EXPECT_EQ(options.screenScale, 16);
    EXPECT_EQ(options.wavPath, "m.wav");
    EXPECT_FALSE(options.sound);
    EXPECT_FALSE(options.window);
    EXPECT_EQ(options.machine.pacing, sim::Pacing::None);
    EXPECT_FALSE(options.machine.firmwareWait);
    // 87h, 0x87 and 135 are one number, 8 * 16 + 7. A prefix or suffix without digits, as in "0x"
    // or "h", is an error.
    EXPECT_EQ(std::get<Options>(ParseOptions({"--initial-mode", "0x87"})).machine.initialMode, 0x87);
    EXPECT_EQ(std::get<Options>(ParseOptions({"--initial-mode", "135"})).machine.initialMode, 0x87);
    // The lower bound of the scale; 0 is refused.
    EXPECT_EQ(std::get<Options>(ParseOptions({"--scale", "1"})).screenScale, 1);
}

TEST(PcsimOptions, TakesAProgramWithItsLimitsAndTheStrictFirmware) {
    const auto defaults = std::get<Options>(ParseOptions({"X.COM"}));
    EXPECT_EQ(defaults.programPath, "X.COM");
    EXPECT_FALSE(defaults.program.strictFirmware);
    EXPECT_EQ(defaults.program.limits.instructions, 1'000'000'000u);
    EXPECT_EQ(defaults.program.limits.time, std::chrono::seconds(10));
    EXPECT_FALSE(std::get<Options>(ParseOptions({})).programPath);
    // X.COM is needed for this line to be accepted at all: without a program, --strict-firmware
    // and --time-limit are errors.
    const auto options = std::get<Options>(ParseOptions(
        {"--strict-firmware", "--instruction-limit", "1000", "--time-limit", "0.25", "--fast", "X.COM"}));
    EXPECT_EQ(options.programPath, "X.COM");
    EXPECT_TRUE(options.program.strictFirmware);
    EXPECT_EQ(options.program.limits.instructions, 1000u);
    // The limit keeps fractions of a second: 0.25 s must not be cut to 0. Durations compare by
    // length, whatever unit each is held in.
    EXPECT_EQ(options.program.limits.time, std::chrono::milliseconds(250));
}

// By default an instruction takes 17 clocks of a 4.77 MHz 8088, exactly.
TEST(PcsimOptions, SetTheTimeAnInstructionTakes) {
    // The time is a fraction in microseconds, compared by its two parts and not as a quotient, so
    // a default that was rounded would show.
    const auto time = [](std::vector<std::string> arguments) {
        const auto t = *std::get<Options>(ParseOptions(arguments)).machine.instructionTime;
        return std::pair{t.numerator, t.denominator};
    };
    // The 8088's clock is a third of 14.31818 MHz, so 17 clocks take 17 * 3 / 14.31818
    // microseconds. Scaled to whole numbers that is 51,000,000 / 14,318,180, about 3.56.
    EXPECT_EQ(time({}), (std::pair<uint64_t, uint64_t>{51'000'000, 14'318'180}));
    // 250 ns are 250 / 1000 of a microsecond; the fraction is expected unreduced, so 1 / 4 would
    // fail although it is equal.
    EXPECT_EQ(time({"--instruction-time", "250"}), (std::pair<uint64_t, uint64_t>{250, 1000}));
    // A numerator of 0 alone makes the time nothing, so the denominator is left unchecked.
    EXPECT_EQ(time({"--no-instruction-time"}).first, 0u);
}

// The options of a command line that must be accepted.
Options Parsed(const std::vector<std::string>& arguments) {
    auto parsed = ParseOptions(arguments);
    // A refused line is reported with its own message, and default Options are returned so that
    // the caller's remaining checks still run. Those checks may then fail too; the message
    // reported here is the cause.
    if (const auto* error = std::get_if<OptionError>(&parsed)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    return std::get<Options>(parsed);
}

// Each spelling of a value gives the same option; a long name may be
// shortened while it stays unambiguous.
TEST(PcsimOptions, TakesAValueAfterAnEqualsSignOrAsTheNextWord) {
    // The first element spells out its type, because the bare brace lists after it cannot have
    // theirs deduced.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--memory=512"}, {"--memory", "512"}, {"--mem=512"}, {"--mem", "512"}}) {
        EXPECT_EQ(Parsed(arguments).machine.memoryKb, 512);
    }
    EXPECT_EQ(Parsed({"--display=mono"}).machine.adapter, sim::Adapter::Monochrome);
    // After the equals sign the text is taken as it stands, even when it looks like an option: the
    // trace goes to a file named --fast.
    EXPECT_EQ(Parsed({"--trace=--fast"}).tracePath, "--fast");
    EXPECT_EQ(Parsed({"--initial-mode=87h"}).machine.initialMode, 0x87);
    EXPECT_EQ(Parsed({"--time-limit=0.5", "X.COM"}).program.limits.time, std::chrono::milliseconds(500));
}

// Every spelling of the adapter, in any case.
TEST(PcsimOptions, TakesTheAdapterInEitherSpellingAndAnyCase) {
    for (const auto& [value, adapter] : {std::pair{"colour", sim::Adapter::Colour},
                                         {"color", sim::Adapter::Colour},
                                         {"COLOUR", sim::Adapter::Colour},
                                         {"Color", sim::Adapter::Colour},
                                         {"mono", sim::Adapter::Monochrome},
                                         {"MONO", sim::Adapter::Monochrome}}) {
        EXPECT_EQ(Parsed({"--display", value}).machine.adapter, adapter) << value;
        // The string is built first because two character pointers cannot be joined with +.
        EXPECT_EQ(Parsed({std::string("--display=") + value}).machine.adapter, adapter) << value;
    }
}

// A picture's name may end in .png in any case, or ask for no other
// picture format: no extension (a device or a FIFO), or one of no picture.
TEST(PcsimOptions, TakesAPictureNamedPngOrOfNoOtherFormat) {
    // Only the extension of the last part of the path counts: in "a.jpg/shot" the .jpg belongs to
    // the folder, and ".jpg" is a bare name that starts with a dot. The endings .out and .pgn name
    // no picture format, so they pass, while .jpg, .JPEG and .gif are refused below.
    for (const char* name : {"s.png", "S.PNG", "/dev/null", "shot", "a.jpg/shot", ".jpg", "screen.out", "s.pgn"}) {
        EXPECT_EQ(Parsed({"--screen", name}).screenPath, name);
    }
}

// The program stays where it was written; options after it still count,
// and after "--" every word is a program's name, even one that begins with "-".
TEST(PcsimOptions, DoubleDashEndsTheOptions) {
    EXPECT_EQ(Parsed({"--", "X.COM"}).programPath, "X.COM");
    const Options odd = Parsed({"--fast", "--", "-odd-name.COM"});
    EXPECT_EQ(odd.programPath, "-odd-name.COM");
    EXPECT_EQ(odd.machine.pacing, sim::Pacing::None);
    // The word after "--" becomes the program, so it must not switch the pacing as well: it stays
    // at real time. It also counts as the program that --strict-firmware needs.
    const Options dashes = Parsed({"--strict-firmware", "--", "--fast"});
    EXPECT_EQ(dashes.programPath, "--fast");
    EXPECT_EQ(dashes.machine.pacing, sim::Pacing::RealTime);
    EXPECT_TRUE(dashes.program.strictFirmware);
    EXPECT_EQ(Parsed({"X.COM", "--fast"}).machine.pacing, sim::Pacing::None);
    // A lone "-" is an ordinary program name here, whereas --trace, --screen and --wav refuse it
    // as a file name.
    EXPECT_EQ(Parsed({"-"}).programPath, "-");
}

// The words after the program are its command tail; options among them are
// still pcsim's, and after "--" every word is the program's.
TEST(PcsimOptions, TheWordsAfterTheProgramAreItsArguments) {
    const Options tail = Parsed({"TAIL.COM", "hello", "--fast", "world"});
    // The first word that is no option is the program. --fast is taken out from between the
    // arguments, which keep their order.
    EXPECT_EQ(tail.programPath, "TAIL.COM");
    EXPECT_EQ(tail.programArguments, (std::vector<std::string>{"hello", "world"}));
    EXPECT_EQ(tail.machine.pacing, sim::Pacing::None);
    // Without the "--", -x would be refused as an unknown option.
    EXPECT_EQ(Parsed({"--", "TAIL.COM", "-x", "/y"}).programArguments, (std::vector<std::string>{"-x", "/y"}));
    // The date and time are accepted because T.COM follows; --date without a program is an error.
    // The digits after the point are hundredths of a second.
    const Options dated = Parsed({"--date", "2027-01-01", "--time=12:34:56.78", "T.COM"});
    EXPECT_EQ(dated.program.clock.date, (dos::Date{2027, 1, 1}));
    EXPECT_EQ(dated.program.clock.time, (dos::TimeOfDay{12, 34, 56, 78}));
}

TEST(PcsimOptions, HelpAndVersionAreAskedForByAnyOfTheirSpellings) {
    // Help is granted even where the line is otherwise incomplete: --strict-firmware alone would
    // ask for a program. It does not excuse an unknown option, though, as the last of the errors
    // below shows.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-h"}, {"--help"}, {"--he"},
                                                      {"--strict-firmware", "--help"}}) {
        EXPECT_TRUE(Parsed(arguments).help) << arguments.back();
    }
    EXPECT_TRUE(Parsed({"--version"}).version);
    EXPECT_FALSE(Parsed({"--fast"}).help || Parsed({"--fast"}).version);
}

// What pcsim prints for them, and that nothing runs.
TEST(PcsimOptions, HelpAndVersionGoToStandardOutputWithStatus0) {
    testing_support::ScratchFolder folder;
    const std::string version = "pcsim (pcdemo) " PCDEMO_VERSION "\n";
    // Each pair holds two character pointers, so the version string is passed by c_str() and has
    // to outlive the loop.
    for (const auto& [option, start] : {std::pair{"--help", "Usage: pcsim [OPTION]... [PROGRAM.COM [ARGUMENT]...]\n"},
                                        {"-h", "Usage: pcsim [OPTION]... [PROGRAM.COM [ARGUMENT]...]\n"},
                                        {"--version", version.c_str()}}) {
        const auto run = testing_support::RunPcsim({option}, folder);
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_EQ(run.err, "") << option;
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the output begins with the expected text and lets the rest of the help vary.
        EXPECT_EQ(run.out.rfind(start, 0), 0u) << run.out;
    }
}

struct BadCommandLine {
    std::vector<std::string> arguments;
    std::string message;
};

// GoogleTest finds this by its name and the argument's type when it prints a failing case. The
// quotes keep an empty argument visible, as '' on the line.
void PrintTo(const BadCommandLine& line, std::ostream* out) {
    for (const auto& argument : line.arguments) *out << "'" << argument << "' ";
}

class PcsimOptionErrors : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(PcsimOptionErrors, NameTheOptionAndWhatItAccepts) {
    const auto parsed = ParseOptions(GetParam().arguments);
    // This has to stop the test, since the std::get below would throw if the line had been
    // accepted.
    ASSERT_TRUE(std::holds_alternative<OptionError>(parsed));
    // The whole text is compared, so the message must carry the "pcsim: " prefix and no newline of
    // its own.
    EXPECT_EQ(std::get<OptionError>(parsed).message, GetParam().message);
}

const std::string DisplayError = "pcsim: --display needs colour (or color) or mono";
// The option is passed without its dashes: "trace" gives a message that begins "pcsim: --trace
// cannot write".
std::string ToStandardOutput(const std::string& option) {
    return "pcsim: --" + option + " cannot write to standard output ('-'): it carries the report; name a file";
}
const std::string MemoryError = "pcsim: --memory needs a size in KB from 0 to 65535";
const std::string ModeError = "pcsim: --initial-mode needs a mode from 0 to 255";
const std::string ScaleError = "pcsim: --scale needs a whole number from 1 to 16";
const std::string InstructionLimitError = "pcsim: --instruction-limit needs a whole number from 1 to 10^15";
const std::string TimeLimitError = "pcsim: --time-limit needs seconds from 0.001 to 86400";

// Most cases lie just past a bound or lack a value. The long tail counts 128 characters because
// each argument brings a space before it: 1 + 125 + 1 + 1. 2027 is no leap year, so its 29
// February is refused. "--scale=" followed by "2" fails because an empty value after the equals
// sign is not filled from the next word. A shortened option is named in full in the message, with
// the word as typed in quotes, and an ambiguous one lists its candidates.
INSTANTIATE_TEST_SUITE_P(
    Cases, PcsimOptionErrors,
    ::testing::Values(
        BadCommandLine{{"--display", "cga"}, DisplayError},
        BadCommandLine{{"--display"}, DisplayError},
        BadCommandLine{{"--display", "colours"}, DisplayError},
        BadCommandLine{{"--trace", "-"}, ToStandardOutput("trace")},
        BadCommandLine{{"--screen=-"}, ToStandardOutput("screen")},
        BadCommandLine{{"--wav", "-", "--fast"}, ToStandardOutput("wav")},
        BadCommandLine{{"--screen", "shot.jpg"}, "pcsim: --screen writes PNG, not JPEG ('shot.jpg'): name the file .png"},
        BadCommandLine{{"--screen", "a/b.JPEG"}, "pcsim: --screen writes PNG, not JPEG ('a/b.JPEG'): name the file .png"},
        BadCommandLine{{"--screen", "s.gif"}, "pcsim: --screen writes PNG, not GIF ('s.gif'): name the file .png"},
        BadCommandLine{{"--memory", "65536"}, MemoryError},
        BadCommandLine{{"--memory", "-1"}, MemoryError},
        BadCommandLine{{"--memory", "640k"}, MemoryError},
        BadCommandLine{{"--memory", ""}, MemoryError},
        BadCommandLine{{"--memory"}, MemoryError},
        BadCommandLine{{"--initial-mode", "256"}, ModeError},
        BadCommandLine{{"--initial-mode", "0x"}, ModeError},
        BadCommandLine{{"--initial-mode", "h"}, ModeError},
        BadCommandLine{{"--trace"}, "pcsim: --trace needs a file name"},
        BadCommandLine{{"--screen"}, "pcsim: --screen needs a file name"},
        BadCommandLine{{"--screen", ""}, "pcsim: --screen needs a file name"},
        BadCommandLine{{"--wav"}, "pcsim: --wav needs a file name"},
        BadCommandLine{{"--scale", "0"}, ScaleError},
        BadCommandLine{{"--scale", "17"}, ScaleError},
        BadCommandLine{{"--scale", "2.5"}, ScaleError},
        BadCommandLine{{"--scale"}, ScaleError},
        BadCommandLine{{"--fast", "--speed"}, "pcsim: unknown option '--speed' (see pcsim --help)"},
        BadCommandLine{{"-fast"}, "pcsim: unknown option '-fast' (see pcsim --help)"},
        BadCommandLine{{"--strict-firmware"}, "pcsim: --strict-firmware needs a PROGRAM.COM"},
        BadCommandLine{{"--time-limit", "5"}, "pcsim: --time-limit needs a PROGRAM.COM"},
        BadCommandLine{{"--instruction-limit", "0", "X.COM"}, InstructionLimitError},
        BadCommandLine{{"--instruction-time", "0"}, "pcsim: --instruction-time needs nanoseconds from 1 to 10^9"},
        BadCommandLine{{"--instruction-limit", "1e9", "X.COM"}, InstructionLimitError},
        BadCommandLine{{"X.COM", "--instruction-limit"}, InstructionLimitError},
        BadCommandLine{{"--time-limit", "0", "X.COM"}, TimeLimitError},
        BadCommandLine{{"--time-limit", "-1", "X.COM"}, TimeLimitError},
        BadCommandLine{{"--time-limit", "86401", "X.COM"}, TimeLimitError},
        BadCommandLine{{"A.COM", std::string(125, 'x'), "y"},
                       "pcsim: the program's command tail is 128 characters; DOS passes 126 at most"},
        BadCommandLine{{"--date", "1979-12-31", "A.COM"},
                       "pcsim: --date needs a date from 1980-01-01 to 2099-12-31, as YYYY-MM-DD"},
        BadCommandLine{{"--date", "2027-02-29", "A.COM"},
                       "pcsim: --date needs a date from 1980-01-01 to 2099-12-31, as YYYY-MM-DD"},
        BadCommandLine{{"--time", "24:00:00", "A.COM"},
                       "pcsim: --time needs a time of day as HH:MM:SS or HH:MM:SS.CC"},
        BadCommandLine{{"--date", "2027-01-01"}, "pcsim: --date needs a PROGRAM.COM"},
        BadCommandLine{{""}, "pcsim: the name of PROGRAM.COM is empty"},
        BadCommandLine{{"--memory="}, MemoryError},
        BadCommandLine{{"--memory=0x10000"}, MemoryError},
        BadCommandLine{{"--scale=", "2"}, ScaleError},
        BadCommandLine{{"--fast=yes"}, "pcsim: --fast takes no value ('--fast=yes')"},
        BadCommandLine{{"--vers=2"}, "pcsim: --version takes no value ('--vers=2')"},
        BadCommandLine{{"--s", "x"}, "pcsim: ambiguous option '--s' (--screen, --scale or --strict-firmware)"},
        BadCommandLine{{"--no"}, "pcsim: ambiguous option '--no' (--no-sound, --no-window, --no-firmware-wait or --no-instruction-time)"},
        BadCommandLine{{"-x"}, "pcsim: unknown option '-x' (see pcsim --help)"},
        BadCommandLine{{"-hx"}, "pcsim: unknown option '-hx' (see pcsim --help)"},
        BadCommandLine{{"--help", "--speed"}, "pcsim: unknown option '--speed' (see pcsim --help)"}));

}  // namespace
