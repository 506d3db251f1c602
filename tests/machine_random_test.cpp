// The 16-bit linear congruential generator.
#include <gtest/gtest.h>

#include "machine/machine.h"

namespace {

class RandomTest : public ::testing::Test {
protected:
    // State is shared by the whole program, so each test starts from a fresh one; otherwise the
    // seed would depend on which tests ran before.
    RandomTest() { State = MachineState{}; }
};

// The seed is the last value returned, with nothing kept beside it. Unsigned is needed because a
// Word is signed: 58261 would otherwise compare as -7275.
TEST_F(RandomTest, FirstValuesFromTheInitialSeed) {
    const uint16_t expected[] = {15892, 3187, 3150, 58261, 20472, 34279, 2962, 65513};
    for (uint16_t value : expected) EXPECT_EQ(Unsigned(Random()), value);
    EXPECT_EQ(State.Seed, 65513);
}

struct SeedCase {
    Word n;
    uint16_t seed;
    uint16_t next;
};

class SeedRandomTest : public RandomTest, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(SeedRandomTest, SetsTheSeedOneStepFromTheArgument) {
    SeedRandom(GetParam().n);
    EXPECT_EQ(State.Seed, GetParam().seed);
    EXPECT_EQ(Unsigned(Random()), GetParam().next);
}

// The three seeds lie 2053 apart, which fits seed = n * 2053 + 13839 modulo 65536. For n = 1 that
// is 15892, and the same step from 15892 gives 3187.
INSTANTIATE_TEST_SUITE_P(Cases, SeedRandomTest,
                         ::testing::Values(SeedCase{0, 13839, 48218},
                                           SeedCase{-1, 11786, 27713},  // 65535: wraps
                                           SeedCase{1, 15892, 3187}));

// An odd multiplier with an odd increment flips the lowest bit at every step, and reducing modulo
// 65536 keeps that bit.
TEST_F(RandomTest, ValuesAlternateBetweenEvenAndOdd) {
    uint16_t previous = Unsigned(Random());
    for (int i = 0; i < 1000; ++i) {
        const uint16_t value = Unsigned(Random());
        EXPECT_NE(value % 2, previous % 2);
        previous = value;
    }
}

TEST_F(RandomTest, LeavesTheRestOfTheStateAlone) {
    SeedRandom(1234);
    Random();
    // A fresh MachineState holds the values the fixture started from, so a stray write to the clip
    // window or DotCommand by either call would show.
    MachineState expected;
    expected.Seed = State.Seed;
    EXPECT_EQ(State.MaxColumn, expected.MaxColumn);
    EXPECT_EQ(State.MinColumn, expected.MinColumn);
    EXPECT_EQ(State.MaxRow, expected.MaxRow);
    EXPECT_EQ(State.MinRow, expected.MinRow);
    EXPECT_EQ(State.ClipEnabled, expected.ClipEnabled);
    EXPECT_EQ(State.DotCommand, expected.DotCommand);
}

}  // namespace
