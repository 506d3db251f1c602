// Where the minimal DOS is entered: its vectors, 20h and 21h, point to an
// escape each (`int n; iret`) in a page of conventional memory of its own,
// as DOS's kernel sits below the program it loads. A function that waits
// for a key waits in the entry after them (`sti; hlt; int 21h; iret`, and
// back to the sti while it must wait on).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace dos {

constexpr uint16_t DosSegment = 0x0100;  // linear 1000h, the page after the data area's
constexpr uint16_t DosWaitEntry = 0x0008;

// Writes the entries and points vectors 20h and 21h at them.
void InstallDosEntries(std::span<uint8_t> conventional);
// The DOS interrupt whose escape ends at offset of DosSegment, if any.
std::optional<uint8_t> DosEscapeEndingAt(uint16_t offset);

}  // namespace dos
