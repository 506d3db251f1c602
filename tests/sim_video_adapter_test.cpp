// The simulated display adapter: modes, cursors and the memory layout of a PC.
#include <gtest/gtest.h>

#include "platform/sim/video_adapter.h"

namespace {

using sim::Adapter;
using sim::VideoAdapter;

// The loop leaves the adapter in mode 6, the last one accepted, so each refusal below is checked
// against 6 and not against the mode it was built with.
TEST(VideoAdapter, ColourModesHaveTheirColumnsAndOthersChangeNothing) {
    VideoAdapter video(Adapter::Colour, 3);
    const int columns[] = {40, 40, 80, 80, 40, 40, 80};
    for (uint8_t mode = 0; mode <= 6; ++mode) {
        EXPECT_TRUE(video.setMode(mode));
        EXPECT_EQ(video.mode(), mode);
        EXPECT_EQ(video.columns(), columns[mode]);
    }
    // With the keep-memory bit 7 taken off, 87h asks for mode 7 and FFh for 7Fh. The bit does not
    // make a mode acceptable that is refused without it.
    for (uint8_t mode : {7, 8, 0x87, 0xFF}) {
        EXPECT_FALSE(video.setMode(mode));
        EXPECT_EQ(video.mode(), 6);
    }
}

TEST(VideoAdapter, MonochromeAlwaysSelectsMode7) {
    VideoAdapter video(Adapter::Monochrome, 7);
    video.setCursor(2, {.row = 5, .column = 6});
    // The request for mode 4 still runs a full mode set: it ends in mode 7, with page 2's cursor
    // back at row 0.
    video.setMode(4);
    EXPECT_EQ(video.mode(), 7);
    EXPECT_EQ(video.columns(), 80);
    EXPECT_EQ(video.cursor(2).row, 0);
    EXPECT_EQ(video.cursorShape().start, 11);
    EXPECT_EQ(video.cursorShape().stop, 12);
}

TEST(VideoAdapter, ModeSetClearsScreenAndCursors) {
    VideoAdapter video(Adapter::Colour, 3);
    video.setMode(4);
    video.writePixel(1, 1, 3);
    video.setCursor(7, {.row = 1, .column = 1});
    // Setting the mode already in force is not skipped. It clears the point and homes the cursors,
    // even that of page 7, which is not the active page.
    video.setMode(4);
    EXPECT_EQ(video.readPixel(1, 1), 0);
    EXPECT_EQ(video.cursor(7).column, 0);
    EXPECT_EQ(video.activePage(), 0);
}

TEST(VideoAdapter, Mode4InterleavesRowsWithTheLeftmostPointHighest) {
    VideoAdapter video(Adapter::Colour, 3);
    video.setMode(4);
    // Four points share a byte, two bits each, and 80 bytes make a row. Column 0 takes bits 7-6,
    // so colour 3 gives C0h.
    video.writePixel(0, 0, 3);    // even row: first bank
    video.writePixel(5, 1, 2);    // odd row: second bank, second pixel of byte 1
    // Row 199 is row 99 of the second bank and column 319 is the last point of byte 79, so colour
    // 1 lands in bits 1-0.
    video.writePixel(319, 199, 1);
    const auto& memory = video.memory();
    EXPECT_EQ(memory[0], 0xC0);
    EXPECT_EQ(memory[0x2000 + 1], 0x20);
    EXPECT_EQ(memory[0x2000 + 99 * 80 + 79], 0x01);
}

TEST(VideoAdapter, Mode6HasOneBitPerPoint) {
    VideoAdapter video(Adapter::Colour, 3);
    video.setMode(6);
    // Only the colour's lowest bit counts here, so 3 reads back as 1. Column 639 is bit 0 of byte
    // 79, and row 2 is the second row of the first bank.
    video.writePixel(639, 2, 3);
    video.writePixel(8, 3, 1);
    EXPECT_EQ(video.memory()[80 + 79], 0x01);
    EXPECT_EQ(video.memory()[0x2000 + 80 + 1], 0x80);
    EXPECT_EQ(video.readPixel(639, 2), 1);
}

TEST(VideoAdapter, ModeSetWithBit7KeepsVideoMemory) {
    VideoAdapter video(Adapter::Colour, 3);
    video.setMode(4);
    video.writePixel(1, 1, 3);
    video.setCursor(7, {.row = 1, .column = 1});
    // This is a copy, taken before the mode set, so the comparison below sees any byte that
    // changes.
    const auto drawn = video.memory();
    EXPECT_TRUE(video.setMode(0x86));
    EXPECT_EQ(video.mode(), 6);
    EXPECT_EQ(video.reportedMode(), 0x86);
    EXPECT_EQ(video.columns(), 80);
    EXPECT_EQ(video.memory(), drawn);
    EXPECT_EQ(video.cursor(7).column, 0);
    // Without bit 7 the next mode set clears memory again, and the reported mode loses the bit
    // too.
    video.setMode(4);
    EXPECT_EQ(video.reportedMode(), 4);
    EXPECT_EQ(video.readPixel(1, 1), 0);
}

// Where the firmware's arithmetic puts a point, on the screen or off it:
// the byte and the point's bits in it.
struct PointByte {
    uint8_t mode;
    // Sixteen bits each and not limited to the screen, since the cases go up to FFFFh.
    uint16_t column, row;
    // Index into the 16 KB of video memory, after the wrap to 16 bits and the repeat.
    std::size_t offset;
    uint8_t bits;
};

// The mode is widened to int because a uint8_t would print as a character.
void PrintTo(const PointByte& point, std::ostream* out) {
    *out << "mode " << int{point.mode} << " (" << point.column << ", " << point.row << ")";
}

class PointBytes : public ::testing::TestWithParam<PointByte> {};

TEST_P(PointBytes, AWriteSetsExactlyThePointsBitsAndAReadGivesThem) {
    const PointByte& point = GetParam();
    VideoAdapter video(Adapter::Colour, 3);
    video.setMode(point.mode);
    auto expected = video.memory();
    // Each bit of the byte is set except the point's own, so a read that took in a neighbour's bit
    // would not give 0.
    video.memory()[point.offset] = static_cast<uint8_t>(~point.bits);
    EXPECT_EQ(video.readPixel(point.column, point.row), 0);
    // Bit 7 of the colour asks for the exclusive or. The point's bits are 0 before it, so they all
    // become 1 and the byte becomes FFh.
    video.writePixel(point.column, point.row, 0xFF);  // exclusive or with every bit of the point
    expected[point.offset] = 0xFF;
    EXPECT_EQ(video.memory(), expected);
    EXPECT_EQ(video.readPixel(point.column, point.row), point.mode == 6 ? 1 : 3);
}

// Offset is row / 2 * 80 + column / 4 (column / 8 in mode 6), plus 2000h on odd rows, cut to 16
// bits and then to 16 KB. For mode 4 at (FFFFh, FFFFh): 27FFB0h + 3FFFh + 2000h = 285FAFh, which
// wraps to 5FAFh and repeats at 1FAFh.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointBytes,
    ::testing::Values(PointByte{4, 320, 0, 0x0050, 0xC0},  // the next row's first bytes
                      PointByte{4, 321, 0, 0x0050, 0x30}, PointByte{4, 639, 0, 0x009F, 0x03},
                      PointByte{4, 0, 200, 0x1F40, 0xC0},  // the bytes after each bank's 8,000
                      PointByte{4, 0, 201, 0x3F40, 0xC0}, PointByte{4, 0xFFFF, 0, 0x3FFF, 0x03},
                      PointByte{4, 0, 0xFFFF, 0x1FB0, 0xC0},  // the offset wraps in 16 bits
                      PointByte{4, 0x7FFF, 0x7FFF, 0x3FAF, 0x03},
                      PointByte{4, 0, 410, 0x0010, 0xC0},  // 4010h: the 16 KB repeat
                      PointByte{4, 0xFFFF, 0xFFFF, 0x1FAF, 0x03}, PointByte{6, 640, 0, 0x0050, 0x80},
                      PointByte{6, 647, 0, 0x0050, 0x01}, PointByte{6, 0xFFFF, 0, 0x1FFF, 0x01},
                      PointByte{6, 0, 201, 0x3F40, 0x80}, PointByte{6, 0x7FFF, 0x7FFF, 0x2FAF, 0x01},
                      PointByte{6, 0, 410, 0x0010, 0x80}));

// The firmware's arithmetic past the adapter's 32 KB window, from offset
// 8000h (C0000h): nothing answers there, so a write is lost and a read finds
// every bit set; up to 7FFFh it reaches the repeat of the 16 KB.
struct FarPoint {
    uint8_t mode;
    uint16_t column, row;
    std::optional<std::size_t> offset;  // nullopt: nothing answers
};

void PrintTo(const FarPoint& point, std::ostream* out) {
    *out << "mode " << int{point.mode} << " (" << point.column << ", " << point.row << ")";
}

class FarPoints : public ::testing::TestWithParam<FarPoint> {};

TEST_P(FarPoints, ReachTheRepeatOrNothing) {
    const FarPoint& point = GetParam();
    VideoAdapter video(Adapter::Colour, 3);
    video.setMode(point.mode);
    const auto before = video.memory();
    video.writePixel(point.column, point.row, 1);
    if (point.offset) {
        // The mode set left memory clear, so a byte that is not 0 shows that the write arrived
        // there.
        EXPECT_NE(video.memory()[*point.offset], 0);
        EXPECT_EQ(video.readPixel(point.column, point.row), 1);
    } else {
        EXPECT_EQ(video.memory(), before);
        EXPECT_EQ(video.readPixel(point.column, point.row), point.mode == 6 ? 1 : 3);
    }
}

// Row 818 starts at 409 * 80 = 7FD0h. Column 188 in mode 4 and column 376 in mode 6 both add 47,
// giving 7FFFh, the last offset that answers; column 192 adds 48 and reaches 8000h.
INSTANTIATE_TEST_SUITE_P(Cases, FarPoints,
                         ::testing::Values(FarPoint{4, 188, 818, 0x3FFF},       // 7FFFh
                                           FarPoint{4, 192, 818, std::nullopt},  // 8000h
                                           FarPoint{4, 0, 820, std::nullopt},    // 8020h
                                           FarPoint{4, 0, 1023, std::nullopt},   // BFB0h
                                           FarPoint{4, 0xFFFF, 0xFFFF, 0x1FAF},  // 5FAFh, wrapped in 16 bits
                                           FarPoint{6, 0, 820, std::nullopt},
                                           FarPoint{6, 376, 818, 0x3FFF}));

TEST(VideoAdapter, TextModesHaveNoPoints) {
    VideoAdapter video(Adapter::Colour, 3);
    // Comparing with a copy makes the check independent of what a blank text screen holds.
    const auto textScreen = video.memory();
    video.writePixel(0, 0, 3);
    EXPECT_EQ(video.memory(), textScreen);
    EXPECT_EQ(video.readPixel(0, 0), 0);
}

TEST(VideoAdapter, MonochromeHasNoPoints) {
    VideoAdapter video(Adapter::Monochrome, 7);
    const auto screen = video.memory();
    video.writePixel(1, 1, 3);
    // The read comes before the comparison, so memory must be unchanged by both the write and the
    // read.
    EXPECT_EQ(video.readPixel(1, 1), 0);
    EXPECT_EQ(video.memory(), screen);
}

}  // namespace
