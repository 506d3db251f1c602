// The one loop that writes marked text, piece by piece.
#include "pieces.h"

#include "console.h"

namespace {

// A call is made only here, once the pieces before its field are written.
Word ValueOf(uint8_t mark, const FieldSource& source) {
    return (mark & CallMark) != 0 ? source.call() : *source.variable;
}

}  // namespace

void WriteMarkedText(const char* text, const FieldSource* sources) {
    for (; *text != '\0'; ++text) {
        const uint8_t mark = static_cast<uint8_t>(*text);
        if (mark == LineEndMark) {
            WriteLineEnd();
        } else if ((mark & FieldMark) == 0) {
            WriteCharacter(*text);
        } else {
            WriteInteger(ValueOf(mark, *sources), mark & WidthBits);
            ++sources;
        }
    }
}
