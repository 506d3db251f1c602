// The demonstration run: select the mode, report what the machine says,
// throw the dice, then the graphics section and the melody.
#include "console.h"
#include "demo.h"
#include "pieces.h"
#include "variables.h"

Word Mode;
Word Page;
Word Number_of_column;
Word Row;
Word Column;
Word Start;
Word Stop;
Word Dice;
Word Index;

namespace {

constexpr Word GraphicsMode = 4;

void SelectMode() {
    Mode = GetMode(Page, Number_of_column);
    SetMode(Mode == MonochromeMode ? MonochromeMode : GraphicsMode);
    Mode = GetMode(Page, Number_of_column);
    GetCursor(Page, Row, Column, Start, Stop);
}

// The report, piece by piece: each line of text starts a row of its own (a
// long one goes on, indented, on the next).
// clang-format off
constexpr Piece ReportPieces[] = {
    Label("Cursor at row="), Field(Row, 2), Label(" column="), Field(Column, 2),
        Label(" start="), Field(Start, 3), Label(" stop="), Field(Stop, 3), LineEnd,
    LineEnd,
    Label("Screen mode ="), Field(Mode, 3), Label("  Page="), Field(Page, 3),
        Label(" Number_of_column="), Field(Number_of_column, 3), LineEnd,
    LineEnd,
    LineEnd,
    Label("Memory ="), Field(MemorySize, 5), Label("KB"), LineEnd,
    LineEnd,
    Label("Simulating a dice:"), LineEnd,
};
// clang-format on

constexpr auto Report = Marked<ReportPieces>();

void ThrowDice() {
    for (Index = 1; Index <= 40; ++Index) {
        Dice = static_cast<Word>(Unsigned(Random()) % 6 + 1);
        WriteInteger(Dice, 2);
    }
    WriteLineEnd();
}

}  // namespace

void RunDemonstration() {
    SelectMode();
    Report.write();
    ThrowDice();
    GraphicsSection();
    ScaleMelody();
}
