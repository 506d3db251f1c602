// The graphics section: a diagonal in the four colours, five points read back.
#include "demo.h"
#include "pieces.h"
#include "variables.h"

namespace {

// The point is read when its field's turn comes: after ")=" is written.
Word ColourAtIndex() { return ReadDot(Index, Index); }

// clang-format off
constexpr Piece RefusalPieces[] = {
    Label("Can not display graphics on the monochrome monitor"), LineEnd,
};
constexpr Piece ColourLinePieces[] = {
    Label("Color at ("), Field(Index, 1), Character(','), Field(Index, 1), Label(")="), Field(ColourAtIndex, 3), LineEnd,
};
// clang-format on
constexpr auto Refusal = Marked<RefusalPieces>();
constexpr auto ColourLine = Marked<ColourLinePieces>();

}  // namespace

void GraphicsSection() {
    if (Mode == MonochromeMode) {
        Refusal.write();
        return;
    }
    // Index is never negative here, so its unsigned remainder is the same
    // colour, and a mask rather than a signed division.
    for (Index = 0; Index <= 199; ++Index) Plot(Index, Index, static_cast<Word>(Unsigned(Index) % 4u));
    for (Index = 0; Index <= 4; ++Index) ColourLine.write();
}
