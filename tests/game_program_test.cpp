// CATCH.COM (programs/catch_game.S), a text-mode game in the manner of the
// 512-byte games for the IBM PC with a CGA, under pcsim with a key script:
// the player moves two columns right (d, the keypad's Right), catches the
// first star (its column from port 40h's count: CAh, column 42), misses the
// next two, moves three columns left (a, Left, a) and ends on Esc with one
// catch as its status. Its picture and its speaker's port writes are the
// same on every run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "png_reading.h"
#include "platform/sim/font8x8.h"
#include "program_run.h"

namespace {

using testing_support::ProgramRun;
using testing_support::RunPcsim;
using testing_support::ScratchFolder;
using tools::Rgb;

constexpr Rgb Black{0, 0, 0};
constexpr Rgb Blue{0, 0, 0xAA};
constexpr Rgb White{0xFF, 0xFF, 0xFF};
constexpr Rgb Yellow{0xFF, 0xFF, 0x55};
constexpr Rgb LightRed{0xFF, 0x55, 0x55};

const std::string Keys = "{wait 300}d{Right}{wait 3200}a{Left}a{Esc}";

// Whether the cell at row, column shows character in these colours; at
// scale 1 an 80-column screen's rows are doubled (cells 8 by 16 points).
bool Shows(const tools::Picture& picture, int row, int column, char character, Rgb foreground, Rgb background) {
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool set = sim::Font8x8::isSet(static_cast<uint8_t>(character), x, y / 2);
            if (picture.at(column * 8 + x, row * 16 + y) != (set ? foreground : background)) return false;
        }
    }
    return true;
}

// The port writes of one kind in the trace, in order.
std::vector<std::string> Lines(const std::string& trace, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

struct GameRun {
    int status;
    tools::Picture picture;
    std::string trace;
};

GameRun Play() {
    ScratchFolder folder;
    const ProgramRun run = RunPcsim(
        {"--fast", "--keys", Keys, "--trace", "t.txt", "--screen", "s.png", "--scale", "1", CATCH_COM}, folder);
    std::ostringstream trace;
    trace << std::ifstream(folder / "t.txt").rdbuf();
    return {run.status, testing_support::ReadPng(folder / "s.png"), trace.str()};
}

TEST(CatchGame, PlaysByItsKeysAndEndsOnEscWithItsScore) {
    const GameRun game = Play();
    EXPECT_EQ(game.status, 1);
    ASSERT_EQ(game.picture.width, 640);
    ASSERT_EQ(game.picture.height, 400);
    // The title row, white on blue, with the score's digits at its end; the
    // cursor, which the game leaves where the BIOS put it, on its first
    // cell's lines 6 and 7.
    const std::string title = " CATCH  a/d or Left/Right, Esc ends";
    for (int y = 0; y < 16; ++y) EXPECT_EQ(game.picture.at(3, y), y >= 12 ? White : Blue) << y;
    for (int column = 1; column < static_cast<int>(title.size()); ++column) {
        EXPECT_TRUE(Shows(game.picture, 0, column, title[column], White, Blue)) << column;
    }
    EXPECT_TRUE(Shows(game.picture, 0, 78, '0', White, Blue));
    EXPECT_TRUE(Shows(game.picture, 0, 79, '1', White, Blue));
    // The player at column 40 + 2 - 3, alone on its row.
    for (int column = 0; column < 80; ++column) {
        EXPECT_TRUE(Shows(game.picture, 23, column, column == 39 ? '@' : ' ', Yellow, Black)) << column;
    }
    // One star in the air: the fourth, column 20 (14h: read as long after
    // the tick that woke the game's hlt as the third's was).
    int stars = 0;
    for (int row = 1; row < 23; ++row) stars += Shows(game.picture, row, 20, '*', LightRed, Black);
    EXPECT_EQ(stars, 1);
    // One high beep (divisor 1000, 03E8h) for the catch, two low ones
    // (2000, 07D0h) for the misses; the speaker off at the end.
    EXPECT_EQ(Lines(game.trace, "out 42h"),
              (std::vector<std::string>{"out 42h E8", "out 42h 03", "out 42h D0", "out 42h 07", "out 42h D0",
                                        "out 42h 07"}));
    const std::vector<std::string> speaker = Lines(game.trace, "out 61h");
    ASSERT_FALSE(speaker.empty());
    EXPECT_EQ(std::stoi(speaker.back().substr(8), nullptr, 16) & 0x03, 0) << speaker.back();
    EXPECT_EQ(Lines(game.trace, "int 1Ah").empty(), false);
}

TEST(CatchGame, IsTheSameGameOnEveryRun) {
    const GameRun first = Play();
    const GameRun second = Play();
    EXPECT_EQ(first.status, second.status);
    EXPECT_EQ(first.picture.pixels, second.picture.pixels);
    EXPECT_EQ(first.trace, second.trace);
}

}  // namespace
