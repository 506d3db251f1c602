// The words after a program's name, as COMMAND.COM hands them over: the
// command tail at offset 80h of the program segment prefix (its length,
// the text with a space in front of each word, a carriage return) and the
// first two words parsed into the file control blocks at 5Ch and 6Ch.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace dos {

// What the tail's text may hold: the byte at 80h counts it, and the
// carriage return after it must still lie within the prefix.
constexpr std::size_t CommandTailLimit = 126;

struct CommandTail {
    std::string text;  // as the prefix holds it, without the carriage return
};

// The tail for these words, or one line saying why DOS could not pass it.
std::variant<CommandTail, std::string> MakeCommandTail(const std::vector<std::string>& words);

// Writes the tail and the two file control blocks into a program segment
// prefix of 256 bytes. Returns AX as DOS leaves it at the program's start:
// AL (first block) and AH (second) FFh for a drive that is not there, else 0.
uint16_t WriteCommandTail(std::span<uint8_t> prefix, const CommandTail& tail);

}  // namespace dos
