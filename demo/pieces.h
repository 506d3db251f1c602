// Console text as data: a table of pieces (labels, characters, fields, line
// ends) in the order the text reads, turned at build time into marked text,
// one string with a mark for each field and line end, and one source for
// each field. One loop writes it piece by piece; the program holds only the
// marked text, not the table.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "machine/machine.h"

// A piece as a table names it: a label, a single character, a field (an
// integer in a width, from a variable or from a call made when the field's
// turn comes) or a line end.
struct Piece {
    enum class Kind : uint8_t { Label, Character, Field, LineEnd };
    Kind kind = Kind::LineEnd;
    const char* label = nullptr;
    char character = '\0';
    const Word* variable = nullptr;
    Word (*call)() = nullptr;
    bool fromCall = false;
    uint8_t width = 0;
};

constexpr Piece Label(const char* text) { return {.kind = Piece::Kind::Label, .label = text}; }
constexpr Piece Character(char character) { return {.kind = Piece::Kind::Character, .character = character}; }
constexpr Piece Field(const Word& variable, uint8_t width) {
    return {.kind = Piece::Kind::Field, .variable = &variable, .width = width};
}
constexpr Piece Field(Word (*call)(), uint8_t width) {
    return {.kind = Piece::Kind::Field, .call = call, .fromCall = true, .width = width};
}
constexpr Piece LineEnd{};

// Where a field's value comes from.
union FieldSource {
    const Word* variable;
    Word (*call)();
};

// Marked text: the characters of labels and single characters as they are
// (printable ASCII), a line end as LineEndMark, a field as FieldMark with
// the width in WidthBits and, for a call, CallMark. The sources follow the
// fields' order.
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
void CharacterIsNotPrintable();
void FieldIsWiderThanItsMarkHolds();

consteval size_t LengthOf(const Piece& piece) {
    if (piece.kind != Piece::Kind::Label) return 1;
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
    for (const Piece& piece : pieces) fields += piece.kind == Piece::Kind::Field;
    return fields;
}

consteval char Printable(char character) {
    if (character < ' ' || character > '~') CharacterIsNotPrintable();
    return character;
}

consteval char FieldMarkOf(const Piece& piece) {
    if (piece.width > WidthBits) FieldIsWiderThanItsMarkHolds();
    return static_cast<char>(FieldMark | (piece.fromCall ? CallMark : 0) | piece.width);
}

consteval FieldSource SourceOf(const Piece& piece) {
    if (piece.fromCall) return {.call = piece.call};
    return {.variable = piece.variable};
}

// Table's pieces as marked text.
template <const auto& Table>
consteval auto Marked() {
    MarkedText<LengthOf(Table), FieldsOf(Table)> marked;
    size_t at = 0, field = 0;
    for (const Piece& piece : Table) {
        switch (piece.kind) {
            case Piece::Kind::Label:
                for (const char* c = piece.label; *c != '\0'; ++c) marked.text[at++] = Printable(*c);
                break;
            case Piece::Kind::Character:
                marked.text[at++] = Printable(piece.character);
                break;
            case Piece::Kind::Field:
                marked.text[at++] = FieldMarkOf(piece);
                marked.sources[field++] = SourceOf(piece);
                break;
            case Piece::Kind::LineEnd:
                marked.text[at++] = LineEndMark;
                break;
        }
    }
    return marked;
}
