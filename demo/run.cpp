// The demonstration run: select the mode, report what the machine says,
// throw the dice, then the graphics section and the melody.
#include "console.h"
#include "demo.h"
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

void WriteReport() {
    WriteLabel("Cursor at row=");
    WriteInteger(Row, 2);
    WriteLabel(" column=");
    WriteInteger(Column, 2);
    WriteLabel(" start=");
    WriteInteger(Start, 3);
    WriteLabel(" stop=");
    WriteInteger(Stop, 3);
    WriteLineEnd();
    WriteLineEnd();

    WriteLabel("Screen mode =");
    WriteInteger(Mode, 3);
    WriteLabel("  Page=");
    WriteInteger(Page, 3);
    WriteLabel(" Number_of_column=");
    WriteInteger(Number_of_column, 3);
    WriteLineEnd();
    WriteLineEnd();
    WriteLineEnd();

    WriteLabel("Memory =");
    WriteInteger(MemorySize(), 5);
    WriteLabel("KB");
    WriteLineEnd();
    WriteLineEnd();

    WriteLabel("Simulating a dice:");
    WriteLineEnd();
}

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
    WriteReport();
    ThrowDice();
    GraphicsSection();
    ScaleMelody();
}
