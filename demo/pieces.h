// Console text as data: a table of pieces (labels, fields, line ends) in
// the order the text reads, turned at build time into marked text, one
// string with a mark for each field and line end, and one source for each
// field. One loop writes it piece by piece; the program holds only the
// marked text, not the table.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "machine/machine.h"

// A piece as a table names it: a label, a field (an integer in a width,
// from a variable or from a call made when the field's turn comes) or a
// line end.
struct Piece {
    const char* label = nullptr;
    const Word* variable = nullptr;
    Word (*call)() = nullptr;
    uint8_t width = 0;

    constexpr bool isField() const { return variable != nullptr || call != nullptr; }
};

constexpr Piece Label(const char* text) { return {.label = text}; }
constexpr Piece Field(const Word& variable, uint8_t width) { return {.variable = &variable, .width = width}; }
constexpr Piece Field(Word (*call)(), uint8_t width) { return {.call = call, .width = width}; }
constexpr Piece LineEnd{};

// Where a field's value comes from.
union FieldSource {
    const Word* variable;
    Word (*call)();
};

// Marked text: a label's characters as they are (printable ASCII), a line
// end as LineEndMark, a field as FieldMark with the width in WidthBits and,
// for a call, CallMark. The sources follow the fields' order.
constexpr char LineEndMark = '\n';
constexpr uint8_t FieldMark = 0x80;
constexpr uint8_t CallMark = 0x40;
constexpr uint8_t WidthBits = 0x3F;

void WriteMarkedText(const char* text, const FieldSource* sources);

template <size_t Length, size_t Fields>
struct MarkedText {
    char text[Length + 1] = {};
    FieldSource sources[Fields] = {};

    void write() const { WriteMarkedText(text, sources); }
};

// Not constexpr: a table that reaches either does not build.
void LabelCharacterIsNotPrintable();
void FieldIsWiderThanItsMarkHolds();

consteval size_t LengthOf(const Piece& piece) {
    if (piece.label == nullptr) return 1;
    size_t length = 0;
    while (piece.label[length] != '\0') ++length;
    return length;
}

template <size_t N>
consteval size_t LengthOf(const Piece (&pieces)[N]) {
    size_t length = 0;
    for (const Piece& piece : pieces) length += LengthOf(piece);
    return length;
}

template <size_t N>
consteval size_t FieldsOf(const Piece (&pieces)[N]) {
    size_t fields = 0;
    for (const Piece& piece : pieces) fields += piece.isField();
    return fields;
}

consteval char FieldMarkOf(const Piece& piece) {
    if (piece.width > WidthBits) FieldIsWiderThanItsMarkHolds();
    return static_cast<char>(FieldMark | (piece.call != nullptr ? CallMark : 0) | piece.width);
}

consteval char LabelCharacter(char character) {
    if (character < ' ' || character > '~') LabelCharacterIsNotPrintable();
    return character;
}

// Table's pieces as marked text.
template <const auto& Table>
consteval auto Marked() {
    MarkedText<LengthOf(Table), FieldsOf(Table)> marked;
    size_t at = 0, field = 0;
    for (const Piece& piece : Table) {
        if (piece.label != nullptr) {
            for (const char* c = piece.label; *c != '\0'; ++c) marked.text[at++] = LabelCharacter(*c);
        } else if (piece.isField()) {
            marked.text[at++] = FieldMarkOf(piece);
            if (piece.call != nullptr) {
                marked.sources[field++] = {.call = piece.call};
            } else {
                marked.sources[field++] = {.variable = piece.variable};
            }
        } else {
            marked.text[at++] = LineEndMark;
        }
    }
    return marked;
}
