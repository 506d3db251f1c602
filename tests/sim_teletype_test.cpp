// The firmware teletype: what DOS's console output does to the display.
#include <gtest/gtest.h>

#include <string>

#include "demo/demo.h"
#include "platform/firmware.h"
#include "platform/sim/font8x8.h"
#include "platform/sim/teletype.h"
#include "simulated_pc_fixture.h"

namespace {

// Feeds bytes to a teletype and reads the result back from the adapter it draws on: cells and
// cursor in text modes, points in graphics modes. The fixture owns both objects, and the adapter
// holds the screen, cursor and mode that they share. The mode is set before anything is typed, so
// a derived fixture only has to name another one. The last two tests go through a DOS call and the
// whole demonstration instead, and look at that machine's display.
class TeletypeTest : public ::testing::Test {
protected:
    explicit TeletypeTest(uint8_t mode = 3) : video_(sim::Adapter::Colour, 3) { video_.setMode(mode); }

    void type(const std::string& text) {
        for (char c : text) teletype_.write(static_cast<uint8_t>(c));
    }
    char characterAt(int row, int column) { return static_cast<char>(video_.textCell(0, row, column, 0)); }
    std::string rowText(int row, int columns) {
        std::string text;
        for (int column = 0; column < columns; ++column) text += characterAt(row, column);
        return text;
    }
    sim::CursorPosition cursor() const { return video_.cursor(0); }

    sim::VideoAdapter video_;
    // Built on video_, so it must be declared after it. It exists before the constructor's body
    // sets the mode, so the mode 4 tests also need it to follow a later mode change.
    sim::Teletype teletype_{video_};
};

TEST_F(TeletypeTest, DrawsAtTheCursorAndKeepsTheCellsAttribute) {
    video_.textCell(0, 0, 1, 1) = 0x1E;
    type("AB");
    EXPECT_EQ(rowText(0, 3), "AB ");
    EXPECT_EQ(video_.textCell(0, 0, 1, 1), 0x1E);
    EXPECT_EQ(cursor().row, 0);
    EXPECT_EQ(cursor().column, 2);
}

struct ControlCase {
    std::string text;
    int row;
    int column;
    std::string firstRow;
};

class TeletypeControlTest : public TeletypeTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(TeletypeControlTest, MovesTheCursorAsAPcDoes) {
    type(GetParam().text);
    EXPECT_EQ(cursor().row, GetParam().row);
    EXPECT_EQ(cursor().column, GetParam().column);
    EXPECT_EQ(rowText(0, 4), GetParam().firstRow);
}

INSTANTIATE_TEST_SUITE_P(Controls, TeletypeControlTest,
                         ::testing::Values(ControlCase{"abc\r", 0, 0, "abc "},
                                           ControlCase{"abc\n", 1, 3, "abc "},
                                           ControlCase{"abc\r\nd", 1, 1, "abc "},
                                           ControlCase{"abc\bX", 0, 3, "abX "},  // no erasing
                                           ControlCase{"\b\bX", 0, 1, "X   "},   // stops at column 0
                                           ControlCase{"ab\ac", 0, 3, "abc "}));  // the bell draws nothing

TEST_F(TeletypeTest, WrapsAfterTheLastColumn) {
    // The first 80 characters fill row 0, columns 0 to 79; the 81st lands at row 1, column 0, and
    // leaves the cursor at column 1.
    type(std::string(80, 'x') + "y");
    EXPECT_EQ(rowText(0, 80), std::string(80, 'x'));
    EXPECT_EQ(characterAt(1, 0), 'y');
    EXPECT_EQ(cursor().row, 1);
    EXPECT_EQ(cursor().column, 1);
}

TEST_F(TeletypeTest, ScrollsAtTheBottomWithTheAttributeAtTheCursor) {
    // The first 24 line ends take the cursor from row 0 to row 24; the 25th, after 'y', finds no
    // row below and scrolls once. So 'a' is lost, 'b' moves to row 0 and 'y' to row 23.
    for (int line = 0; line < 25; ++line) type(std::string(1, static_cast<char>('a' + line)) + "\r\n");
    // 25 lines and a line end: the first has scrolled off, the last row is new.
    EXPECT_EQ(characterAt(0, 0), 'b');
    EXPECT_EQ(characterAt(23, 0), 'y');
    EXPECT_EQ(characterAt(24, 0), ' ');
    EXPECT_EQ(video_.textCell(0, 24, 0, 1), 0x07);
    EXPECT_EQ(cursor().row, 24);
    EXPECT_EQ(cursor().column, 0);
}

class GraphicsTeletypeTest : public TeletypeTest {
protected:
    GraphicsTeletypeTest() : TeletypeTest(4) {}

    // Whether the 8 x 8 cell at (row, column) shows character in colour.
    bool cellShows(int row, int column, uint8_t character, uint8_t colour) const {
        // All 64 points must match, unlit ones as 0, so a space passes only when the cell is
        // wholly blank, whatever colour is given.
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const uint8_t expected = sim::Font8x8::isSet(character, x, y) ? colour : 0;
                const auto pixel = video_.readPixel(static_cast<int16_t>(column * 8 + x), static_cast<int16_t>(row * 8 + y));
                if (pixel != expected) return false;
            }
        }
        return true;
    }
};

TEST_F(GraphicsTeletypeTest, DrawsWholeGlyphCellsInColourThreeInModeFour) {
    video_.writePixel(9, 1, 2);  // under the second cell: replaced, as the firmware does
    type("A ");
    EXPECT_TRUE(cellShows(0, 0, 'A', 3));
    EXPECT_TRUE(cellShows(0, 1, ' ', 3));
    EXPECT_EQ(cursor().column, 2);
}

TEST_F(GraphicsTeletypeTest, WrapsAtFortyColumnsAndScrollsByEightPointRows) {
    type(std::string(39, ' ') + "AB");
    EXPECT_TRUE(cellShows(0, 39, 'A', 3));
    EXPECT_TRUE(cellShows(1, 0, 'B', 3));
    // The cursor is on row 1 after 'B'. 23 line feeds take it to row 24 and the 24th scrolls by
    // one row, moving 'B' from row 1 to row 0.
    for (int line = 0; line < 24; ++line) type("\n");
    EXPECT_TRUE(cellShows(0, 0, 'B', 3));
    EXPECT_TRUE(cellShows(24, 0, ' ', 3));
}

TEST(GraphicsTeletype, DrawsInColourOneInModeSix) {
    sim::VideoAdapter video(sim::Adapter::Colour, 3);
    video.setMode(6);
    sim::Teletype teletype(video);
    teletype.write(0xDB);  // the full block of the PC's character set
    for (int x = 0; x < 8; ++x) EXPECT_EQ(video.readPixel(static_cast<int16_t>(x), 7), 1) << x;
    EXPECT_EQ(video.readPixel(8, 0), 0);
}

TEST(Font8x8, IsAPcCharacterSetInItsPlaces) {
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_FALSE(sim::Font8x8::isSet(' ', x, y));
            EXPECT_TRUE(sim::Font8x8::isSet(0xDB, x, y));  // full block
        }
    }
    int lit = 0;
    // Counts the lit points in column 3 of the letter; one is enough, so the test does not fix the
    // glyph's exact shape.
    for (int y = 0; y < 8; ++y) lit += sim::Font8x8::isSet('A', 3, y);
    EXPECT_GT(lit, 0);
}

class ConsoleOnDisplayTest : public SimulatedPcTest {};

// The teletype is the firmware's own business: DOS hands back the same
// registers and the trace holds the one call.
TEST_F(ConsoleOnDisplayTest, LeavesRegistersTraceAndConsoleAsTheyWere) {
    pc::Registers regs;
    // AH 02h asks DOS to write the character in DL, 41h. The other bytes hold leftovers that would
    // show a register disturbed by the drawing; only AL changes, from 33h to the character.
    regs.ax = 0x0233;
    regs.bx = 0x1234;
    regs.cx = 0x5678;
    regs.dx = 0x9A41;
    pc::dosInterrupt(regs);
    EXPECT_EQ(regs.ax, 0x0241);
    EXPECT_EQ(regs.bx, 0x1234);
    EXPECT_EQ(regs.cx, 0x5678);
    EXPECT_EQ(regs.dx, 0x9A41);
    EXPECT_EQ(traceLines().size(), 1u);
    EXPECT_EQ(console(), "A");
    EXPECT_EQ(pc_.video().textCell(0, 0, 0, 0), 'A');
    EXPECT_EQ(pc_.video().cursor(0).column, 1);
}

TEST_F(ConsoleOnDisplayTest, TheRunStillReportsTheCursorAtTheTopLeft) {
    RunDemonstration();
    // A search backwards from position 0 can match only at the very start, so a result of 0 means
    // the console text begins with this line.
    EXPECT_EQ(console().rfind("Cursor at row= 0 column= 0 start=  6 stop=  7\r\n", 0), 0u);
    // Line 1 (45 characters) and the dice line (80) wrap at 40 columns;
    // the last line end leaves the cursor under the last colour line.
    EXPECT_EQ(pc_.video().cursor(0).row, 18);
    EXPECT_EQ(pc_.video().cursor(0).column, 0);
}

}  // namespace
