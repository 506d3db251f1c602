// Where the minimal DOS is entered: its vectors, 20h and 21h, point to an
// escape each (`int n; iret`) in a page of conventional memory of its own,
// as DOS's kernel sits below the program it loads. A function that waits
// for a key waits in the entry after them (`sti; hlt; int 21h; iret`, and
// back to the sti while it must wait on). Its int 1Bh handler, the
// keyboard's Ctrl-Break, is ordinary code that sets DOS's break flag
// (`mov byte cs:[flag], 1; iret`), which DOS looks at as it reads the
// console, as MS-DOS's console driver does.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace dos {

constexpr uint16_t DosSegment = 0x0100;  // linear 1000h, the page after the data area's
constexpr uint16_t DosWaitEntry = 0x0008;
constexpr uint16_t DosBreakEntry = 0x0010;
constexpr uint16_t DosBreakFlag = 0x0017;  // a byte: 1 once Ctrl-Break was pressed

// Writes the entries and points vectors 20h, 21h and 1Bh at them.
void InstallDosEntries(std::span<uint8_t> conventional);
// The DOS interrupt whose escape ends at offset of DosSegment, if any.
std::optional<uint8_t> DosEscapeEndingAt(uint16_t offset);

}  // namespace dos
