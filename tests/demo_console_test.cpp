// The console pieces: labels, integers in a field, characters, line ends.
#include <gtest/gtest.h>

#include "demo/console.h"
#include "demo/pieces.h"
#include "simulated_pc_fixture.h"

namespace {

struct IntegerCase {
    Word value;
    Word width;
    const char* text;
};

class IntegerInField : public SimulatedPcTest, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(IntegerInField, IsRightAlignedSignedDecimal) {
    WriteInteger(GetParam().value, GetParam().width);
    EXPECT_EQ(console(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerInField,
    ::testing::Values(IntegerCase{0, 3, "  0"}, IntegerCase{5, 2, " 5"}, IntegerCase{24, 2, "24"},
                      IntegerCase{640, 5, "  640"}, IntegerCase{-7, 3, " -7"},
                      IntegerCase{-7, 2, "-7"}, IntegerCase{-7, 1, "-7"},
                      IntegerCase{12345, 2, "12345"}, IntegerCase{3, 0, "3"},
                      IntegerCase{3, -4, "3"},
                      IntegerCase{static_cast<Word>(40000), 5, "-25536"},
                      IntegerCase{32767, 6, " 32767"}, IntegerCase{-32768, 6, "-32768"},
                      IntegerCase{-32768, 1, "-32768"}));

TEST_F(SimulatedPcTest, LabelsCharactersAndLineEndsPassUnchanged) {
    WriteLabel("  Page= ");
    WriteCharacter(',');
    WriteLineEnd();
    WriteLabel("");
    EXPECT_EQ(console(), std::string("  Page= ,\r\n"));
}

// Each character is its own call of the character-output service, in order.
TEST_F(SimulatedPcTest, EveryCharacterIsOneDosCall) {
    WriteInteger(-12, 4);
    const auto calls = traceLines();
    const std::vector<std::string> expected = {
        "int 21h AX=0200 BX=0000 CX=0000 DX=0020 -> AX=0220 BX=0000 CX=0000 DX=0020",
        "int 21h AX=0200 BX=0000 CX=0000 DX=002D -> AX=022D BX=0000 CX=0000 DX=002D",
        "int 21h AX=0200 BX=0000 CX=0000 DX=0031 -> AX=0231 BX=0000 CX=0000 DX=0031",
        "int 21h AX=0200 BX=0000 CX=0000 DX=0032 -> AX=0232 BX=0000 CX=0000 DX=0032",
    };
    EXPECT_EQ(calls, expected);
}

// Pieces as data: a table holds a field's variable, not its value, which
// is read each time the text is written.
Word Reading = 0;
// clang-format off
constexpr Piece Pieces[] = {
    Label("x="), Field(Reading, 4), Character(';'), LineEnd,
    Label("m="), Field(MemorySize, 1), Label(""), LineEnd,
};
// clang-format on
constexpr auto MarkedPieces = Marked<Pieces>();

TEST_F(SimulatedPcTest, MarkedTextWritesItsPiecesInOrderWithTheValuesOfTheirTurn) {
    Reading = -12;
    MarkedPieces.write();
    EXPECT_EQ(console(), "x= -12;\r\nm=640\r\n");
    Reading = 7;
    MarkedPieces.write();
    EXPECT_EQ(console(), "x= -12;\r\nm=640\r\nx=   7;\r\nm=640\r\n");
}

}  // namespace
