// Plot, ReadDot and the clip window, seen in video memory and in the
// firmware conversation.
#include <gtest/gtest.h>

#include "simulated_pc_fixture.h"

namespace {

class PointsTest : public SimulatedPcTest {
protected:
    // The mode call is itself traced, so the trace is cleared after it; the tests then compare
    // whole traces that hold only their own calls.
    PointsTest() {
        SetMode(4);
        clearTrace();
    }
    // Reads video memory directly, by device row counted from the top, and leaves the trace as it
    // was.
    uint8_t pixel(int column, int row) const {
        return pc_.video().readPixel(static_cast<int16_t>(column), static_cast<int16_t>(row));
    }
};

// Plot counts rows from the bottom, the device from the top: y = 0 goes to row 199 - 0 = 199
// (DX=00C7) and y = 199 to row 0.
TEST_F(PointsTest, CornersLandOnDeviceRows) {
    Plot(0, 0, 3);
    Plot(319, 199, 2);
    EXPECT_EQ(pixel(0, 199), 3);
    EXPECT_EQ(pixel(319, 0), 2);
    const std::vector<std::string> expected = {
        "int 10h AX=0C03 BX=0000 CX=0000 DX=00C7 -> AX=0C03 BX=0000 CX=0000 DX=00C7",
        "int 10h AX=0C02 BX=0000 CX=013F DX=0000 -> AX=0C02 BX=0000 CX=013F DX=0000",
    };
    EXPECT_EQ(traceLines(), expected);
}

struct OutsidePoint {
    Word x;
    Word y;
};

class OutsideWindow : public PointsTest, public ::testing::WithParamInterface<OutsidePoint> {};

// DotCommand holds 0C00h plus the colour 3 even though no call is made, so a clipped point still
// leaves its colour in the state.
TEST_P(OutsideWindow, DrawsNothingAndCallsNoFirmware) {
    const auto before = pc_.video().memory();
    Plot(GetParam().x, GetParam().y, 3);
    EXPECT_TRUE(traceLines().empty());
    EXPECT_EQ(pc_.video().memory(), before);
    EXPECT_EQ(State.ClipEnabled, 1);
    EXPECT_EQ(State.DotCommand, 0x0C03);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutsideWindow,
                         ::testing::Values(OutsidePoint{320, 10}, OutsidePoint{-1, 10},
                                           OutsidePoint{10, 200}, OutsidePoint{10, -1},
                                           OutsidePoint{-32768, 10},
                                           // 199 - (-32768) wraps to row -32569
                                           OutsidePoint{10, -32768}, OutsidePoint{10, 32767}));

TEST_F(PointsTest, OnlyTheLowerEightBitsOfTheColourReachTheFirmware) {
    Plot(5, 5, 0x0102);
    EXPECT_EQ(State.DotCommand, 0x0C02);
    // Row 199 - 5 = 194, and colour 0102h cut to 02h.
    EXPECT_EQ(pixel(5, 194), 2);
    Plot(6, 5, -1);
    EXPECT_EQ(State.DotCommand, 0x0CFF);
    const auto lines = traceLines();
    ASSERT_EQ(lines.size(), 2u);
    // Only the first 15 characters, up to the end of AX, are compared; the coordinates do not
    // matter here.
    EXPECT_EQ(lines[1].substr(0, 15), "int 10h AX=0CFF");
}

// Column 400 (0190h) and row 199 - (-1) = 200 (00C8h) lie off the screen and still reach the
// firmware, which answers 0 for both.
TEST_F(PointsTest, ReadDotPassesAnyCoordinatesUnclipped) {
    EXPECT_EQ(ReadDot(400, 0), 0);
    EXPECT_EQ(ReadDot(0, -1), 0);
    const std::vector<std::string> expected = {
        "int 10h AX=0D00 BX=0000 CX=0190 DX=00C7 -> AX=0D00 BX=0000 CX=0190 DX=00C7",
        "int 10h AX=0D00 BX=0000 CX=0000 DX=00C8 -> AX=0D00 BX=0000 CX=0000 DX=00C8",
    };
    EXPECT_EQ(traceLines(), expected);
}

TEST_F(PointsTest, TheDiagonalReadsBackItsColours) {
    for (Word i = 0; i <= 199; ++i) Plot(i, i, static_cast<Word>(i % 4));
    for (Word i = 0; i <= 199; ++i) EXPECT_EQ(ReadDot(i, i), i % 4) << "at " << i;
    // The prefix 0C picks out the writes alone, as ReadDot calls with 0D. A count of 200 shows
    // that no point of the diagonal was clipped.
    EXPECT_EQ(traceLines("int 10h AX=0C").size(), 200u);
}

// Colour values above 3 go to the firmware unchanged; its own rule applies.
TEST_F(PointsTest, FirmwareXorsWhenBit7IsSet) {
    Plot(10, 10, 1);
    // The low two bits of 83h are 3, and 1 xor 3 = 2. Plotting 82h next gives 2 xor 2 = 0. Without
    // bit 7, 07h simply replaces the pixel with 3.
    Plot(10, 10, 0x83);
    EXPECT_EQ(ReadDot(10, 10), 2);
    Plot(10, 10, 0x82);
    EXPECT_EQ(ReadDot(10, 10), 0);
    Plot(10, 10, 0x07);  // lower two bits only
    EXPECT_EQ(ReadDot(10, 10), 3);
}

}  // namespace
