// The bar under the window's picture that says why a run stopped: its
// lines, and its pixels, glyph by glyph from the display's 8 x 8 font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outputs/live/stop_bar.h"
#include "platform/sim/font8x8.h"

namespace {

using tools::Picture;
using tools::Rgb;
using tools::StopBarLayout;

struct LinesCase {
    const char* name;
    std::string text;
    int columns;
    std::vector<std::string> lines;
};

void PrintTo(const LinesCase& c, std::ostream* out) { *out << c.name; }

class StopBarLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(StopBarLines, BreakAtSpacesWithinTheColumns) {
    EXPECT_EQ(tools::StopBarLines(GetParam().text, GetParam().columns), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StopBarLines,
    ::testing::Values(LinesCase{"OneLine", "status 101", 40, {"status 101"}},
                      LinesCase{"FillsALineExactly", "abcd efgh ij", 9, {"abcd efgh", "ij"}},
                      LinesCase{"BreaksBeforeTheWordThatDoesNotFit", "abcd efghi j", 9, {"abcd", "efghi j"}},
                      LinesCase{"CutsAWordLongerThanALine", "abcdefghijk l", 4, {"abcd", "efgh", "ijk", "l"}},
                      LinesCase{"SpacesAtABreakAreDropped", "ab   cd", 2, {"ab", "cd"}},
                      LinesCase{"WhatIsNotAsciiIsAQuestionMark", "2^53 \xC2\xB5s", 40, {"2^53 ??s"}}),
    [](const auto& info) { return std::string(info.param.name); });

Picture Filled(int width, int height, Rgb colour) {
    return {width, height, std::vector<Rgb>(static_cast<std::size_t>(width) * height, colour)};
}

struct BarCase {
    const char* name;
    int width, height;
    int point;       // pixels a side of a glyph's point
    int barHeight;   // half a character, the lines, half a character
};

void PrintTo(const BarCase& c, std::ostream* out) { *out << c.name; }

class StopBar : public ::testing::TestWithParam<BarCase> {};

// The picture stays as it was above the bar; in the bar each character of
// "AB" is its glyph, a point of it point x point pixels, half a
// character from the bar's left edge and from the picture.
TEST_P(StopBar, DrawsTheTextUnderThePictureAsLargeAsA40ColumnScreensCharacters) {
    const BarCase& c = GetParam();
    const Rgb screen{0x55, 0xFF, 0x55};
    const Picture shown = tools::WithStopBar(Filled(c.width, c.height, screen), "AB");
    ASSERT_EQ(shown.width, c.width);
    ASSERT_EQ(shown.height, c.height + c.barHeight);
    for (int y = 0; y < c.height; ++y) ASSERT_EQ(shown.at(c.width - 1, y), screen) << y;
    const int top = c.height + 4 * c.point;
    for (int character = 0; character < 2; ++character) {
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 8; ++column) {
                const bool set = sim::Font8x8::isSet(static_cast<uint8_t>('A' + character), column, row);
                const Rgb want = set ? StopBarLayout::Text : StopBarLayout::Background;
                for (int dy = 0; dy < c.point; ++dy) {
                    for (int dx = 0; dx < c.point; ++dx) {
                        const int x = (4 + character * 8 + column) * c.point + dx;
                        ASSERT_EQ(shown.at(x, top + row * c.point + dy), want) << character << " " << column << " " << row;
                    }
                }
            }
        }
    }
    EXPECT_EQ(shown.at(c.width - 1, c.height), StopBarLayout::Background);
    EXPECT_EQ(shown.at(0, shown.height - 1), StopBarLayout::Background);
    EXPECT_EQ(shown.at(c.point * 4 - 1, top + 3 * c.point), StopBarLayout::Background);  // the left margin
}

INSTANTIATE_TEST_SUITE_P(
    Scales, StopBar,
    ::testing::Values(BarCase{"Colour320AtScale1", 320, 200, 1, 16}, BarCase{"Colour640AtScale2", 640, 400, 2, 32},
                      BarCase{"Mono1280AtScale2", 1280, 800, 4, 64}, BarCase{"Narrower", 100, 50, 1, 16}),
    [](const auto& info) { return std::string(info.param.name); });

// 40 characters at 39 columns take two lines.
TEST(StopBarHeight, GrowsALineAtATime) {
    const Picture shown = tools::WithStopBar(Filled(640, 400, {}), std::string(20, 'a') + " " + std::string(19, 'b'));
    EXPECT_EQ(shown.height, 400 + 8 + 2 * 16 + 8);
}

}  // namespace
