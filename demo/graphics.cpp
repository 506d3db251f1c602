// The graphics section: a diagonal in the four colours, five points read back.
#include "console.h"
#include "demo.h"
#include "variables.h"

void GraphicsSection() {
    if (Mode == MonochromeMode) {
        WriteLabel("Can not display graphics on the monochrome monitor");
        WriteLineEnd();
        return;
    }
    // Index is never negative here, so its unsigned remainder is the same
    // colour, and a mask rather than a signed division.
    for (Index = 0; Index <= 199; ++Index) Plot(Index, Index, static_cast<Word>(Unsigned(Index) % 4u));
    for (Index = 0; Index <= 4; ++Index) {
        WriteLabel("Color at (");
        WriteInteger(Index, 1);
        WriteCharacter(',');
        WriteInteger(Index, 1);
        WriteLabel(")=");
        WriteInteger(ReadDot(Index, Index), 3);
        WriteLineEnd();
    }
}
