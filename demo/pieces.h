// Console text as data: a table of pieces (labels, fields, line ends) as
// the text reads, turned at build time into one string with a mark for each
// field and each line end, which one loop writes piece by piece. The
// program keeps only that string and one pointer per field.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "machine/machine.h"

// A piece as a table names it: a label, a field (an integer in a width,
// read from a variable or returned by a call made when the field's turn
// comes) or a line end.
struct Piece {
    const char* label = nullptr;
    const Word* variable = nullptr;
    Word (*call)() = nullptr;
    uint8_t width = 0;
};

constexpr Piece Label(const char* text) { return {.label = text}; }
constexpr Piece Field(const Word& variable, uint8_t width) { return {.variable = &variable, .width = width}; }
constexpr Piece Field(Word (*call)(), uint8_t width) { return {.call = call, .width = width}; }
constexpr Piece LineEnd{};

// Where a field's value comes from, one for each field mark, in order.
union FieldSource {
    const Word* variable;
    Word (*call)();
};

// The marks among a label's characters (which are printable ASCII): a line
// end, and a field with its width in the low bits.
constexpr char LineEndMark = '\n';
constexpr uint8_t FieldMark = 0x80;
constexpr uint8_t CallMark = 0x40;
constexpr uint8_t WidthBits = 0x3F;

// Writes the pieces that text holds, the fields' values from sources.
void WritePieces(const char* text, const FieldSource* sources);

// Pieces as the program keeps them: Length characters and marks, Fields
// sources.
template <size_t Length, size_t Fields>
struct MarkedText {
    char text[Length + 1] = {};
    FieldSource sources[Fields] = {};

    void write() const { WritePieces(text, sources); }
};

template <size_t N>
consteval size_t LengthOf(const Piece (&pieces)[N]) {
    size_t length = 0;
    for (const Piece& piece : pieces) {
        if (piece.label == nullptr) {
            ++length;
        } else {
            for (const char* c = piece.label; *c != '\0'; ++c) ++length;
        }
    }
    return length;
}

template <size_t N>
consteval size_t FieldsOf(const Piece (&pieces)[N]) {
    size_t fields = 0;
    for (const Piece& piece : pieces) fields += piece.width != 0;
    return fields;
}

// Table's pieces as marked text, in the table's order.
template <const auto& Table>
consteval auto Marked() {
    MarkedText<LengthOf(Table), FieldsOf(Table)> marked;
    size_t at = 0, field = 0;
    for (const Piece& piece : Table) {
        if (piece.label != nullptr) {
            for (const char* c = piece.label; *c != '\0'; ++c) marked.text[at++] = *c;
        } else if (piece.variable != nullptr) {
            marked.text[at++] = static_cast<char>(FieldMark | piece.width);
            marked.sources[field++].variable = piece.variable;
        } else if (piece.call != nullptr) {
            marked.text[at++] = static_cast<char>(FieldMark | CallMark | piece.width);
            marked.sources[field++] = {.call = piece.call};
        } else {
            marked.text[at++] = LineEndMark;
        }
    }
    return marked;
}
