// The display as a picture: what a PC monitor shows after the run, from
// the adapter's memory, and the PNG that pcsim writes of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo/demo.h"
#include "platform/sim/font8x8.h"
#include "outputs/picture/png_picture.h"
#include "outputs/picture/screen_picture.h"
#include "program_run.h"
#include "simulated_pc_fixture.h"

namespace {

using tools::Rgb;

constexpr Rgb Black{0, 0, 0};
constexpr Rgb LightCyan{0x55, 0xFF, 0xFF};
constexpr Rgb LightMagenta{0xFF, 0x55, 0xFF};
constexpr Rgb White{0xFF, 0xFF, 0xFF};
constexpr Rgb Mode4Palette[] = {Black, LightCyan, LightMagenta, White};

// The lines written after the diagonal, on text rows 13 to 17: their glyphs
// replace whole cells, so they cut into it as on a PC.
constexpr int FirstColourRow = 13;
const char* const ColourLines[] = {"Color at (0,0)=  0", "Color at (1,1)=  1", "Color at (2,2)=  2",
                                   "Color at (3,3)=  3", "Color at (4,4)=  0"};

// What the run leaves at the diagonal's point i, in a picture of scale 1.
Rgb ExpectedDiagonal(int i) {
    const int row = 199 - i;
    const int textRow = row / 8;
    if (textRow >= FirstColourRow && textRow < FirstColourRow + 5) {
        const std::string line = ColourLines[textRow - FirstColourRow];
        const int cell = i / 8;
        const char character = cell < static_cast<int>(line.size()) ? line[cell] : ' ';
        return sim::Font8x8::isSet(static_cast<uint8_t>(character), i % 8, row % 8) ? White : Black;
    }
    return Mode4Palette[i % 4];
}

// White points off the diagonal.
int WhitePointsInTextRow(const tools::Picture& screen, int textRow) {
    int count = 0;
    for (int y = textRow * 8; y < textRow * 8 + 8; ++y) {
        for (int x = 0; x < screen.width; ++x) count += x != 199 - y && screen.at(x, y) == White;
    }
    return count;
}

// The diagonal and the text of a finished run, checked on a scale-1 picture.
void ExpectRunOnScreen(const tools::Picture& screen) {
    ASSERT_EQ(screen.width, 320);
    ASSERT_EQ(screen.height, 200);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(screen.at(i, 199 - i), ExpectedDiagonal(i)) << "point " << i;
    }
    // Report (line 1 and line 3 wrap), memory, dice on two rows, colour lines.
    for (int textRow : {0, 1, 3, 4, 7, 9, 10, 11, 13, 14, 15, 16, 17}) {
        EXPECT_GT(WhitePointsInTextRow(screen, textRow), 20) << "text row " << textRow;
    }
    for (int textRow : {2, 5, 6, 8, 12, 18, 24}) {
        EXPECT_EQ(WhitePointsInTextRow(screen, textRow), 0) << "text row " << textRow;
    }
}

class ScreenPictureTest : public SimulatedPcTest {};

TEST_F(ScreenPictureTest, ShowsTheReportAndTheDiagonalInModeFoursColours) {
    RunDemonstration();
    ExpectRunOnScreen(tools::CaptureScreen(pc_.video()));
}

TEST_F(ScreenPictureTest, TextModesShowTheCharacterCellsInTheirAttributes) {
    pc_.video().setMode(3);
    pc_.video().textCell(0, 0, 0, 0) = 0xDB;  // full block
    pc_.video().textCell(0, 0, 0, 1) = 0x1E;  // yellow on blue
    pc_.video().textCell(0, 24, 79, 1) = 0x1E;
    const tools::Picture screen = tools::CaptureScreen(pc_.video());
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 200);
    EXPECT_EQ(screen.at(0, 0), (Rgb{0xFF, 0xFF, 0x55}));
    EXPECT_EQ(screen.at(7, 7), (Rgb{0xFF, 0xFF, 0x55}));
    EXPECT_EQ(screen.at(639, 199), (Rgb{0x00, 0x00, 0xAA}));  // a blank on blue
    EXPECT_EQ(screen.at(8, 0), Black);
}

TEST_F(ScreenPictureTest, ModeSixShowsTwoColours) {
    pc_.video().setMode(6);
    pc_.video().writePixel(639, 199, 1);
    const tools::Picture screen = tools::CaptureScreen(pc_.video());
    ASSERT_EQ(screen.width, 640);
    EXPECT_EQ(screen.at(639, 199), White);
    EXPECT_EQ(screen.at(638, 199), Black);
}

TEST(ScreenPictureEnlarge, RepeatsEveryPointAndDoublesTheRowsOfWideScreens) {
    tools::Picture narrow{320, 200, std::vector<Rgb>(320 * 200)};
    narrow.pixels[1] = White;  // point (1, 0)
    const tools::Picture large = tools::Enlarge(narrow, 3);
    ASSERT_EQ(large.width, 960);
    ASSERT_EQ(large.height, 600);
    EXPECT_EQ(large.at(2, 0), Black);
    EXPECT_EQ(large.at(3, 2), White);
    EXPECT_EQ(large.at(5, 2), White);
    EXPECT_EQ(large.at(6, 0), Black);
    EXPECT_EQ(large.at(3, 3), Black);

    const tools::Picture wide{640, 200, std::vector<Rgb>(640 * 200)};
    const tools::Picture tall = tools::Enlarge(wide, 2);
    EXPECT_EQ(tall.width, 1280);
    EXPECT_EQ(tall.height, 800);
}

// The PNG that pcsim writes, decoded again.
using testing_support::RunPcsim;
using testing_support::ScratchFolder;

TEST(ScreenPng, PcsimWritesThePictureOfTheScreen) {
    ScratchFolder folder;
    ASSERT_EQ(RunPcsim({"--fast", "--screen", "s.png", "--scale", "1"}, folder).status, 0);
    ExpectRunOnScreen(tools::ReadPng(folder / "s.png"));
}

TEST(ScreenPng, TheDefaultScaleIsTwoSharpPixels) {
    ScratchFolder folder;
    ASSERT_EQ(RunPcsim({"--fast", "--screen", "s.png"}, folder).status, 0);
    const tools::Picture picture = tools::ReadPng(folder / "s.png");
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 400);
    for (int i = 0; i < 200; ++i) {
        const Rgb expected = ExpectedDiagonal(i);
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) EXPECT_EQ(picture.at(2 * i + dx, 2 * (199 - i) + dy), expected) << i;
        }
    }
}

TEST(ScreenPng, ABadPathIsAnErrorAndLeavesNoFile) {
    ScratchFolder folder;
    const auto missing = RunPcsim({"--fast", "--screen", "missing/s.png"}, folder);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "pcsim: cannot write the screen picture 'missing/s.png': No such file or directory\n");
    const auto here = RunPcsim({"--fast", "--screen", folder.path().string()}, folder);
    EXPECT_EQ(here.status, 1);
    EXPECT_EQ(here.err, "pcsim: cannot write the screen picture '" + folder.path().string() + "': it is a folder\n");
    EXPECT_TRUE(folder.names().empty());
}

}  // namespace
