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
    for (Index = 0; Index <= 199; ++Index) Plot(Index, Index, static_cast<Word>(Index % 4));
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
