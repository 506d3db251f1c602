// The display as a picture: what a PC monitor shows after the run, from
// the adapter's memory, and the PNG that pcsim writes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "demo/demo.h"
#include "platform/sim/font8x8.h"
#include "outputs/picture/screen_picture.h"
#include "png_reading.h"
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

// Text cells in their attributes: a full block (0DBh) shows the
// foreground, a blank the background; cells 1 and 2 of row 0, away from
// the cursor at cell 0.
struct AttributeCase {
    std::string name;
    sim::Adapter adapter;
    uint8_t modeControl;
    uint8_t attribute;
    bool blinkingShown;
    Rgb foreground, background;
    bool underline = false;
};

void PrintTo(const AttributeCase& c, std::ostream* out) { *out << c.name; }

class TextAttributes : public ::testing::TestWithParam<AttributeCase> {};

constexpr Rgb LightGray{0xAA, 0xAA, 0xAA};
constexpr Rgb Blue{0x00, 0x00, 0xAA};
constexpr Rgb LightBlue{0x55, 0x55, 0xFF};
constexpr Rgb Yellow{0xFF, 0xFF, 0x55};

TEST_P(TextAttributes, ShowTheirColours) {
    const AttributeCase& c = GetParam();
    sim::SimulatedPc pc(sim::Config{.adapter = c.adapter});
    pc.outPort(c.adapter == sim::Adapter::Colour ? 0x3D8 : 0x3B8, c.modeControl);
    auto& memory = pc.video().memory();
    memory[2] = 0xDB;
    memory[3] = c.attribute;
    memory[5] = c.attribute;
    const tools::Picture screen = tools::CaptureScreen(pc.video(), {.cursor = true, .characters = c.blinkingShown});
    EXPECT_EQ(screen.at(8, 0), c.foreground);
    EXPECT_EQ(screen.at(16, 0), c.background);
    EXPECT_EQ(screen.at(16, 7), c.underline ? c.foreground : c.background);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextAttributes,
    ::testing::Values(AttributeCase{"YellowOnBlue", sim::Adapter::Colour, 0x29, 0x1E, true, Yellow, Blue},
                      AttributeCase{"BlinkingInItsOnPhase", sim::Adapter::Colour, 0x29, 0x9E, true, Yellow, Blue},
                      AttributeCase{"BlinkingInItsOffPhase", sim::Adapter::Colour, 0x29, 0x9E, false, Blue, Blue},
                      AttributeCase{"BrightBackgroundWithBlinkOff", sim::Adapter::Colour, 0x09, 0x9E, false, Yellow,
                                    LightBlue},
                      AttributeCase{"MonochromeNormal", sim::Adapter::Monochrome, 0x29, 0x07, true, LightGray, Black},
                      AttributeCase{"MonochromeBright", sim::Adapter::Monochrome, 0x29, 0x0F, true, White, Black},
                      AttributeCase{"MonochromeReverse", sim::Adapter::Monochrome, 0x29, 0x70, true, Black, LightGray},
                      AttributeCase{"MonochromeHidden", sim::Adapter::Monochrome, 0x29, 0x00, true, Black, Black},
                      AttributeCase{"MonochromeUnderline", sim::Adapter::Monochrome, 0x29, 0x01, true, LightGray, Black,
                                    true},
                      AttributeCase{"MonochromeBrightUnderline", sim::Adapter::Monochrome, 0x29, 0x09, true, White,
                                    Black, true},
                      AttributeCase{"MonochromeBrightReverseWithBlinkOff", sim::Adapter::Monochrome, 0x09, 0xF0, true,
                                    Black, White},
                      AttributeCase{"MonochromeBlinkingOff", sim::Adapter::Monochrome, 0x29, 0x87, false, Black,
                                    Black}),
    [](const auto& info) { return info.param.name; });

// The cursor at the 6845's address and in its scan lines, in the cell's
// foreground; the rows of cell (1, 2) that it fills.
struct CursorCase {
    std::string name;
    sim::Adapter adapter;
    uint8_t start, end;
    uint16_t address;
    bool shown;
    std::vector<int> rows;
};

void PrintTo(const CursorCase& c, std::ostream* out) { *out << c.name; }

class TextCursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(TextCursor, IsDrawnWhereAndAsThe6845HasIt) {
    const CursorCase& c = GetParam();
    sim::SimulatedPc pc(sim::Config{.adapter = c.adapter});
    const uint16_t index = c.adapter == sim::Adapter::Colour ? 0x3D4 : 0x3B4;
    const std::pair<uint8_t, uint8_t> writes[] = {
        {0x0A, c.start}, {0x0B, c.end}, {0x0E, static_cast<uint8_t>(c.address >> 8)}, {0x0F, c.address & 0xFF}};
    for (const auto& [reg, value] : writes) {
        pc.outPort(index, reg);
        pc.outPort(index + 1, value);
    }
    pc.video().memory()[(80 + 2) * 2 + 1] = 0x1E;  // yellow on blue, or bright on the monochrome adapter
    const Rgb foreground = c.adapter == sim::Adapter::Colour ? Yellow : White;
    const Rgb background = c.adapter == sim::Adapter::Colour ? Blue : Black;
    const tools::Picture screen = tools::CaptureScreen(pc.video(), {.cursor = c.shown, .characters = true});
    for (int y = 0; y < 8; ++y) {
        const bool cursor = std::find(c.rows.begin(), c.rows.end(), y) != c.rows.end();
        for (int x = 16; x < 24; ++x) EXPECT_EQ(screen.at(x, 8 + y), cursor ? foreground : background) << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextCursor,
    ::testing::Values(CursorCase{"Lines6To7", sim::Adapter::Colour, 6, 7, 82, true, {6, 7}},
                      CursorCase{"ABlock", sim::Adapter::Colour, 0, 7, 82, true, {0, 1, 2, 3, 4, 5, 6, 7}},
                      CursorCase{"SplitWhenStartIsPastEnd", sim::Adapter::Colour, 7, 2, 82, true, {0, 1, 2, 7}},
                      CursorCase{"HiddenByBit5", sim::Adapter::Colour, 0x26, 7, 82, true, {}},
                      CursorCase{"InItsOffPhase", sim::Adapter::Colour, 6, 7, 82, false, {}},
                      CursorCase{"ElsewhereOnTheScreen", sim::Adapter::Colour, 6, 7, 83, true, {}},
                      CursorCase{"PastTheScreen", sim::Adapter::Colour, 0, 7, 82 + 0x800, true, {}},
                      // The MDA's 14-line cells in the picture's 8 lines: line d
                      // shows the MDA's lines 14d/8 to (14d + 13)/8.
                      CursorCase{"MonochromeBlock0To13", sim::Adapter::Monochrome, 0, 13, 82, true,
                                 {0, 1, 2, 3, 4, 5, 6, 7}},
                      CursorCase{"Monochrome0To7IsTheUpperHalf", sim::Adapter::Monochrome, 0, 7, 82, true,
                                 {0, 1, 2, 3, 4}},
                      CursorCase{"MonochromeLines11To12WhereTheUnderlineIs", sim::Adapter::Monochrome, 11, 12, 82,
                                 true, {6, 7}},
                      CursorCase{"MonochromeLastLine", sim::Adapter::Monochrome, 13, 13, 82, true, {7}},
                      CursorCase{"MonochromeFirstLine", sim::Adapter::Monochrome, 0, 0, 82, true, {0}},
                      CursorCase{"MonochromeSplit", sim::Adapter::Monochrome, 12, 1, 82, true, {0, 1, 6, 7}},
                      CursorCase{"MonochromePastItsCell", sim::Adapter::Monochrome, 14, 15, 82, true, {}},
                      CursorCase{"MonochromeInItsOffPhase", sim::Adapter::Monochrome, 11, 12, 82, false, {}}),
    [](const auto& info) { return info.param.name; });

// What the window blinks: a text screen whose cursor the 6845 shows in some
// line of its cell (the monochrome adapter's 0B0Ch as the colour one's
// 0607h), or one with a blinking cell; the screen just started has no
// blinking cell.
struct BlinkingCase {
    std::string name;
    sim::Adapter adapter;
    uint8_t cursorStart, cursorEnd;
    bool blinks;
};

class Blinking : public ::testing::TestWithParam<BlinkingCase> {};

TEST_P(Blinking, ComesFromTheCursorsLinesInTheAdaptersCell) {
    const BlinkingCase& c = GetParam();
    sim::SimulatedPc pc(sim::Config{.adapter = c.adapter});
    const uint16_t index = c.adapter == sim::Adapter::Colour ? 0x3D4 : 0x3B4;
    pc.outPort(index, 0x0A);
    pc.outPort(index + 1, c.cursorStart);
    pc.outPort(index, 0x0B);
    pc.outPort(index + 1, c.cursorEnd);
    EXPECT_EQ(tools::HasBlinking(pc.video()), c.blinks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Blinking,
    ::testing::Values(BlinkingCase{"ColourAtPowerOn", sim::Adapter::Colour, 0x06, 0x07, true},
                      BlinkingCase{"MonochromeAtPowerOn", sim::Adapter::Monochrome, 0x0B, 0x0C, true},
                      BlinkingCase{"ColourPastItsCell", sim::Adapter::Colour, 0x08, 0x09, false},
                      BlinkingCase{"MonochromePastItsCell", sim::Adapter::Monochrome, 0x0E, 0x0F, false},
                      BlinkingCase{"MonochromeHidden", sim::Adapter::Monochrome, 0x2B, 0x0C, false}),
    [](const auto& info) { return info.param.name; });

TEST(TextScreen, StartsAtThe6845sStartAddress) {
    sim::SimulatedPc pc;
    pc.video().memory()[0x1000] = 0xDB;  // page 1's first cell
    pc.video().memory()[0x1001] = 0x0F;
    pc.outPort(0x3D4, 0x0C);
    pc.outPort(0x3D5, 0x08);  // word 800h: page 1
    const tools::Picture screen = tools::CaptureScreen(pc.video(), {.cursor = false, .characters = true});
    EXPECT_EQ(screen.at(0, 0), White);
    EXPECT_EQ(screen.at(8, 0), Black);
}

// Mode 4's colours 0-3 (points 0-3 of row 0), as colour select and the
// mode control's black-and-white bit choose them; mode 6's two.
struct PaletteCase {
    std::string name;
    uint8_t mode;
    uint8_t colourSelect;
    std::vector<Rgb> colours;
};

void PrintTo(const PaletteCase& c, std::ostream* out) { *out << c.name; }

class GraphicsPalette : public ::testing::TestWithParam<PaletteCase> {};

constexpr Rgb Cyan{0x00, 0xAA, 0xAA};
constexpr Rgb Magenta{0xAA, 0x00, 0xAA};
constexpr Rgb Green{0x00, 0xAA, 0x00};
constexpr Rgb Red{0xAA, 0x00, 0x00};
constexpr Rgb Brown{0xAA, 0x55, 0x00};
constexpr Rgb LightGreen{0x55, 0xFF, 0x55};
constexpr Rgb LightRed{0xFF, 0x55, 0x55};

TEST_P(GraphicsPalette, FollowsColourSelect) {
    const PaletteCase& c = GetParam();
    sim::SimulatedPc pc;
    pc.video().setMode(c.mode);
    for (uint8_t value = 0; value < c.colours.size(); ++value) pc.video().writePixel(value, 0, value);
    pc.outPort(0x3D9, c.colourSelect);
    const tools::Picture screen = tools::CaptureScreen(pc.video());
    for (std::size_t value = 0; value < c.colours.size(); ++value) {
        EXPECT_EQ(screen.at(static_cast<int>(value), 0), c.colours[value]) << "colour " << value;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GraphicsPalette,
    ::testing::Values(PaletteCase{"BiosDefault", 4, 0x30, {Black, LightCyan, LightMagenta, White}},
                      PaletteCase{"Palette1LowIntensity", 4, 0x20, {Black, Cyan, Magenta, LightGray}},
                      PaletteCase{"Palette0HighIntensity", 4, 0x10, {Black, LightGreen, LightRed, Yellow}},
                      PaletteCase{"Palette0LowIntensity", 4, 0x00, {Black, Green, Red, Brown}},
                      PaletteCase{"BlueBackground", 4, 0x31, {Blue, LightCyan, LightMagenta, White}},
                      PaletteCase{"Mode5", 5, 0x30, {Black, LightCyan, LightRed, White}},
                      PaletteCase{"Mode5LowIntensity", 5, 0x01, {Blue, Cyan, Red, LightGray}},
                      PaletteCase{"Mode6White", 6, 0x3F, {Black, White}},
                      PaletteCase{"Mode6Red", 6, 0x04, {Black, Red}}),
    [](const auto& info) { return info.param.name; });

// From power-on the screen is mode 3's, so DOS's output shows at once, in
// light gray (the cursor's lines 6 and 7 aside).
TEST(ScreenPicture, TextWrittenBeforeAnyModeSetShows) {
    sim::SimulatedPc pc;
    sim::CollectingSink console;
    pc.setConsole(console);
    pc::Registers regs;
    regs.ax = 0x0200;
    regs.dx = 'A';
    pc.interrupt(0x21, regs);
    const tools::Picture screen = tools::CaptureScreen(pc.video());
    ASSERT_EQ(screen.width, 640);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(screen.at(x, y), sim::Font8x8::isSet('A', x, y) ? LightGray : Black) << x << "," << y;
        }
    }
}

TEST(ScreenPicture, VideoDisabledIsBlack) {
    sim::SimulatedPc pc;
    pc.video().setMode(4);
    pc.video().writePixel(0, 0, 3);
    pc.outPort(0x3D8, 0x22);  // mode 4 without video
    const tools::Picture screen = tools::CaptureScreen(pc.video());
    EXPECT_EQ(screen.width, 320);
    EXPECT_EQ(screen.at(0, 0), Black);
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
    ExpectRunOnScreen(testing_support::ReadPng(folder / "s.png"));
}

TEST(ScreenPng, TheDefaultScaleIsTwoSharpPixels) {
    ScratchFolder folder;
    ASSERT_EQ(RunPcsim({"--fast", "--screen", "s.png"}, folder).status, 0);
    const tools::Picture picture = testing_support::ReadPng(folder / "s.png");
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 400);
    for (int i = 0; i < 200; ++i) {
        const Rgb expected = ExpectedDiagonal(i);
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) EXPECT_EQ(picture.at(2 * i + dx, 2 * (199 - i) + dy), expected) << i;
        }
    }
}

// The README's picture is what pcsim writes now, byte for byte: a change of
// the run or of the encoding shows here (make it again with
// build/pcsim --fast --screen docs/screen.png).
TEST(ScreenPng, TheReadmesPictureIsPcsimsFile) {
    ScratchFolder folder;
    ASSERT_EQ(RunPcsim({"--fast", "--screen", "s.png"}, folder).status, 0);
    EXPECT_TRUE(testing_support::FileBytes(folder / "s.png") ==
                testing_support::FileBytes(std::string(PCDEMO_SOURCE_DIR) + "/docs/screen.png"));
}

// A program that writes the screen itself and moves the cursor through
// the 6845's ports, with no firmware call: its picture shows 'A' in yellow
// on blue in cell 0 and the cursor's lines 6 and 7 in cell 1.
TEST(ScreenPng, ShowsWhatAProgramWroteIntoTextMemoryAndItsCursor) {
    using namespace std::string_literals;
    const std::string program =
        "\xB8\x00\xB8"s                  // mov ax, 0B800h
        "\x8E\xC0"s                      // mov es, ax
        "\x26\xC7\x06\x00\x00\x41\x1E"s  // mov word [es:0], 1E41h
        "\xBA\xD4\x03\xB0\x0F\xEE"s      // mov dx, 3D4h; mov al, 0Fh; out dx, al
        "\x42\xB0\x01\xEE"s              // inc dx; mov al, 1; out dx, al
        "\xCD\x20"s;                     // int 20h
    ScratchFolder folder;
    std::ofstream(folder / "P.COM", std::ios::binary) << program;
    ASSERT_EQ(RunPcsim({"--fast", "--screen", "s.png", "--scale", "1", "P.COM"}, folder).status, 0);
    const tools::Picture picture = testing_support::ReadPng(folder / "s.png");
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 400);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const Rgb expected = sim::Font8x8::isSet('A', x, y) ? Yellow : Blue;
            EXPECT_EQ(picture.at(x, 2 * y), expected) << x << "," << y;
            EXPECT_EQ(picture.at(8 + x, 2 * y), y >= 6 ? LightGray : Black) << x << "," << y;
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
