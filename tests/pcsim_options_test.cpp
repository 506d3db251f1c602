// pcsim's command line: accepted values and the one-line errors.
#include <gtest/gtest.h>

#include "programs/pcsim_options.h"

namespace {

using pcsim::OptionError;
using pcsim::Options;
using pcsim::ParseOptions;

TEST(PcsimOptions, DefaultsAreTheColourPcInRealTimeWithSoundAndNoFiles) {
    const auto parsed = ParseOptions({});
    const auto& options = std::get<Options>(parsed);
    EXPECT_EQ(options.machine.adapter, sim::Adapter::Colour);
    EXPECT_EQ(options.machine.memoryKb, 640);
    EXPECT_FALSE(options.machine.initialMode);
    EXPECT_EQ(options.machine.pacing, sim::Pacing::RealTime);
    EXPECT_TRUE(options.machine.firmwareWait);
    EXPECT_FALSE(options.tracePath);
    EXPECT_FALSE(options.screenPath);
    EXPECT_FALSE(options.wavPath);
    EXPECT_EQ(options.screenScale, 2);
    EXPECT_TRUE(options.sound);
    EXPECT_TRUE(options.window);
}

TEST(PcsimOptions, AcceptsEveryOption) {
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
    EXPECT_EQ(std::get<Options>(ParseOptions({"--initial-mode", "0x87"})).machine.initialMode, 0x87);
    EXPECT_EQ(std::get<Options>(ParseOptions({"--initial-mode", "135"})).machine.initialMode, 0x87);
    EXPECT_EQ(std::get<Options>(ParseOptions({"--scale", "1"})).screenScale, 1);
}

TEST(PcsimOptions, TakesAProgramWithItsLimitsAndTheStrictFirmware) {
    const auto defaults = std::get<Options>(ParseOptions({"X.COM"}));
    EXPECT_EQ(defaults.programPath, "X.COM");
    EXPECT_FALSE(defaults.program.strictFirmware);
    EXPECT_EQ(defaults.program.limits.instructions, 1'000'000'000u);
    EXPECT_EQ(defaults.program.limits.time, std::chrono::seconds(10));
    EXPECT_FALSE(std::get<Options>(ParseOptions({})).programPath);
    const auto options = std::get<Options>(ParseOptions(
        {"--strict-firmware", "--instruction-limit", "1000", "--time-limit", "0.25", "--fast", "X.COM"}));
    EXPECT_EQ(options.programPath, "X.COM");
    EXPECT_TRUE(options.program.strictFirmware);
    EXPECT_EQ(options.program.limits.instructions, 1000u);
    EXPECT_EQ(options.program.limits.time, std::chrono::milliseconds(250));
}

struct BadCommandLine {
    std::vector<std::string> arguments;
    std::string message;
};

void PrintTo(const BadCommandLine& line, std::ostream* out) {
    for (const auto& argument : line.arguments) *out << "'" << argument << "' ";
}

class PcsimOptionErrors : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(PcsimOptionErrors, NameTheOptionAndWhatItAccepts) {
    const auto parsed = ParseOptions(GetParam().arguments);
    ASSERT_TRUE(std::holds_alternative<OptionError>(parsed));
    EXPECT_EQ(std::get<OptionError>(parsed).message, GetParam().message);
}

const std::string DisplayError = "pcsim: --display needs color or mono";
const std::string MemoryError = "pcsim: --memory needs a size in KB from 0 to 65535";
const std::string ModeError = "pcsim: --initial-mode needs a mode from 0 to 255";
const std::string ScaleError = "pcsim: --scale needs a whole number from 1 to 16";
const std::string InstructionLimitError = "pcsim: --instruction-limit needs a whole number from 1 to 10^15";
const std::string TimeLimitError = "pcsim: --time-limit needs seconds from 0.001 to 86400";

INSTANTIATE_TEST_SUITE_P(
    Cases, PcsimOptionErrors,
    ::testing::Values(
        BadCommandLine{{"--display", "cga"}, DisplayError},
        BadCommandLine{{"--display"}, DisplayError},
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
        BadCommandLine{{"--instruction-limit", "1e9", "X.COM"}, InstructionLimitError},
        BadCommandLine{{"X.COM", "--instruction-limit"}, InstructionLimitError},
        BadCommandLine{{"--time-limit", "0", "X.COM"}, TimeLimitError},
        BadCommandLine{{"--time-limit", "-1", "X.COM"}, TimeLimitError},
        BadCommandLine{{"--time-limit", "86401", "X.COM"}, TimeLimitError},
        BadCommandLine{{"A.COM", "B.COM"}, "pcsim: one program at a time ('A.COM' and 'B.COM')"}));

}  // namespace
