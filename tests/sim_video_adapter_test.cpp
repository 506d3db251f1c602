// The simulated display adapter: modes, cursors and the memory layout of a PC.
#include <gtest/gtest.h>

#include "platform/sim/video_adapter.h"

namespace {

using sim::Adapter;
using sim::VideoAdapter;

TEST(VideoAdapter, ColourModesHaveTheirColumnsAndOthersChangeNothing) {
    VideoAdapter video(Adapter::Colour, 3);
    const int columns[] = {40, 40, 80, 80, 40, 40, 80};
    for (uint8_t mode = 0; mode <= 6; ++mode) {
        EXPECT_TRUE(video.setMode(mode));
        EXPECT_EQ(video.mode(), mode);
        EXPECT_EQ(video.columns(), columns[mode]);
    }
    for (uint8_t mode : {7, 8, 0x84, 0xFF}) {
        EXPECT_FALSE(video.setMode(mode));
        EXPECT_EQ(video.mode(), 6);
    }
}

TEST(VideoAdapter, MonochromeAlwaysSelectsMode7) {
    VideoAdapter video(Adapter::Monochrome, 7);
    video.setCursor(2, {.row = 5, .column = 6});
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
    video.setMode(4);
    EXPECT_EQ(video.readPixel(1, 1), 0);
    EXPECT_EQ(video.cursor(7).column, 0);
    EXPECT_EQ(video.activePage(), 0);
}

TEST(VideoAdapter, Mode4InterleavesRowsWithTheLeftmostPointHighest) {
    VideoAdapter video(Adapter::Colour, 3);
    video.setMode(4);
    video.writePixel(0, 0, 3);    // even row: first bank
    video.writePixel(5, 1, 2);    // odd row: second bank, second pixel of byte 1
    video.writePixel(319, 199, 1);
    const auto& memory = video.memory();
    EXPECT_EQ(memory[0], 0xC0);
    EXPECT_EQ(memory[0x2000 + 1], 0x20);
    EXPECT_EQ(memory[0x2000 + 99 * 80 + 79], 0x01);
}

TEST(VideoAdapter, Mode6HasOneBitPerPoint) {
    VideoAdapter video(Adapter::Colour, 3);
    video.setMode(6);
    video.writePixel(639, 2, 3);
    video.writePixel(8, 3, 1);
    EXPECT_EQ(video.memory()[80 + 79], 0x01);
    EXPECT_EQ(video.memory()[0x2000 + 80 + 1], 0x80);
    EXPECT_EQ(video.readPixel(639, 2), 1);
}

TEST(VideoAdapter, AnyCoordinatesAreHarmless) {
    VideoAdapter video(Adapter::Colour, 3);
    const auto textScreen = video.memory();
    video.writePixel(0, 0, 3);  // text mode: ignored
    EXPECT_EQ(video.memory(), textScreen);
    EXPECT_EQ(video.readPixel(0, 0), 0);

    video.setMode(4);
    const auto blank = video.memory();
    for (int16_t c : {int16_t{-32768}, int16_t{-1}, int16_t{320}, int16_t{32767}}) {
        for (int16_t r : {int16_t{-32768}, int16_t{-1}, int16_t{200}, int16_t{32767}}) {
            video.writePixel(c, r, 3);
            video.writePixel(c, 0, 3);
            video.writePixel(0, r, 3);
            EXPECT_EQ(video.readPixel(c, r), 0);
        }
    }
    EXPECT_EQ(video.memory(), blank);
}

TEST(VideoAdapter, MonochromeHasNoPoints) {
    VideoAdapter video(Adapter::Monochrome, 7);
    const auto screen = video.memory();
    video.writePixel(1, 1, 3);
    EXPECT_EQ(video.readPixel(1, 1), 0);
    EXPECT_EQ(video.memory(), screen);
}

}  // namespace
