// pcsim's options for the picture, the sound file and live sound.
#include <gtest/gtest.h>

#include "programs/pcsim_options.h"

namespace {

using pcsim::OptionError;
using pcsim::Options;
using pcsim::ParseOptions;

// Checks through ParseOptions alone how the options for the picture, the sound file and live sound
// are read, without starting pcsim. The first two tests take the Options from lines that must be
// accepted, and a table pairs refused lines with their exact messages. The accepted and refused
// scales together fix the range at both ends.
TEST(PcsimOutputOptions, DefaultsToNoFilesScaleTwoAndSound) {
    const auto options = std::get<Options>(ParseOptions({}));
    EXPECT_FALSE(options.screenPath);
    EXPECT_FALSE(options.wavPath);
    EXPECT_EQ(options.screenScale, 2);
    EXPECT_TRUE(options.sound);
    EXPECT_TRUE(options.window);
}

TEST(PcsimOutputOptions, AcceptsThePictureTheSoundAndSilence) {
    const auto options = std::get<Options>(ParseOptions(
        {"--screen", "s.png", "--scale", "16", "--wav", "m.wav", "--no-sound", "--no-window", "--fast"}));
    EXPECT_EQ(options.screenPath, "s.png");
    EXPECT_EQ(options.screenScale, 16);
    EXPECT_EQ(options.wavPath, "m.wav");
    EXPECT_FALSE(options.sound);
    EXPECT_FALSE(options.window);
    // 1 is the lowest scale and the 16 above the highest; 0 and 17 are refused below.
    EXPECT_EQ(std::get<Options>(ParseOptions({"--scale", "1"})).screenScale, 1);
}

struct BadOption {
    std::vector<std::string> arguments;
    std::string message;
};

class PcsimBadOutputOption : public ::testing::TestWithParam<BadOption> {};

// The message is compared whole, so a change of wording has to be made in the table too.
TEST_P(PcsimBadOutputOption, IsRefusedWithOneLine) {
    const auto parsed = ParseOptions(GetParam().arguments);
    ASSERT_TRUE(std::holds_alternative<OptionError>(parsed));
    EXPECT_EQ(std::get<OptionError>(parsed).message, GetParam().message);
}

// A missing file name and an empty one get the same message. 2.5 must not be read as far as the
// dot, which would give the valid scale 2.
INSTANTIATE_TEST_SUITE_P(
    Errors, PcsimBadOutputOption,
    ::testing::Values(BadOption{{"--screen"}, "pcsim: --screen needs a file name"},
                      BadOption{{"--screen", ""}, "pcsim: --screen needs a file name"},
                      BadOption{{"--wav"}, "pcsim: --wav needs a file name"},
                      BadOption{{"--scale", "0"}, "pcsim: --scale needs a whole number from 1 to 16"},
                      BadOption{{"--scale", "17"}, "pcsim: --scale needs a whole number from 1 to 16"},
                      BadOption{{"--scale", "2.5"}, "pcsim: --scale needs a whole number from 1 to 16"},
                      BadOption{{"--scale"}, "pcsim: --scale needs a whole number from 1 to 16"}));

}  // namespace
