/*
 * Writes DOS's small machine-code entries into conventional memory, points their vectors at them,
 * and tells from an offset which interrupt's escape has just run. Both sides work from the same
 * offsets, so an entry that moves or changes length must keep them in step.
 */
#include "cpu/dos_entries.h"

#include <algorithm>

namespace dos {

namespace {

constexpr uint8_t TerminateVector = 0x20;
constexpr uint8_t DosVector = 0x21;
constexpr uint16_t TerminateEntry = 0x0000;
constexpr uint16_t DosEntry = 0x0004;
constexpr uint16_t EscapeBytes = 2;  // int n
constexpr uint8_t CtrlBreakVector = 0x1B;

// A vector is four bytes at four times its number, offset first, low bytes first: 21h, at 84h,
// gets 04 00 00 01.
void PointVector(std::span<uint8_t> memory, uint8_t vector, uint16_t offset) {
    memory[vector * 4u] = static_cast<uint8_t>(offset & 0xFF);
    memory[vector * 4u + 1] = static_cast<uint8_t>(offset >> 8);
    memory[vector * 4u + 2] = static_cast<uint8_t>(DosSegment & 0xFF);
    memory[vector * 4u + 3] = static_cast<uint8_t>(DosSegment >> 8);
}

void PutEntry(std::span<uint8_t> memory, uint8_t vector, uint16_t offset) {
    const uint32_t at = (uint32_t{DosSegment} << 4) + offset;
    memory[at] = 0xCD;  // int vector
    memory[at + 1] = vector;
    memory[at + 2] = 0xCF;  // iret
    PointVector(memory, vector, offset);
}

}  // namespace

// sti; hlt; int 21h; iret; jmp short back to the sti
constexpr uint8_t WaitEntry[] = {0xFB, 0xF4, 0xCD, DosVector, 0xCF, 0xEB, 0xF9};
// sti and hlt take one byte each and int 21h two, so the escape ends at 0Ch.
constexpr uint16_t WaitEscapeEnd = DosWaitEntry + 4;
// mov byte cs:[DosBreakFlag], 1; iret
constexpr uint8_t BreakEntry[] = {0x2E, 0xC6, 0x06, DosBreakFlag & 0xFF, DosBreakFlag >> 8, 0x01, 0xCF};
// The handler's 7 bytes fill 10h to 16h, right up to the flag at 17h: one more would be
// overwritten when the flag is cleared.
static_assert(DosBreakEntry + sizeof BreakEntry <= DosBreakFlag);

void InstallDosEntries(std::span<uint8_t> conventional) {
    PutEntry(conventional, TerminateVector, TerminateEntry);
    PutEntry(conventional, DosVector, DosEntry);
    const auto segment = conventional.begin() + (uint32_t{DosSegment} << 4);
    std::copy(std::begin(WaitEntry), std::end(WaitEntry), segment + DosWaitEntry);
    std::copy(std::begin(BreakEntry), std::end(BreakEntry), segment + DosBreakEntry);
    segment[DosBreakFlag] = 0;
    PointVector(conventional, CtrlBreakVector, DosBreakEntry);
}

// Takes the offset just past an int n, where IP stands once it has executed: 2 gives 20h, 6 and
// 0Ch give 21h.
std::optional<uint8_t> DosEscapeEndingAt(uint16_t offset) {
    if (offset == TerminateEntry + EscapeBytes) return TerminateVector;
    if (offset == DosEntry + EscapeBytes || offset == WaitEscapeEnd) return DosVector;
    return std::nullopt;
}

}  // namespace dos
