// A DOS program as the simulated PC's DOS loads it: a .COM's bytes or an
// .EXE's load module, the name DOS gives it in its environment, and its
// command tail.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cpu/com_image.h"
#include "cpu/command_tail.h"
#include "cpu/exe_image.h"

namespace dos {

struct ProgramImage {
    std::variant<ComImage, ExeImage> code;
    // The program's path as DOS's environment block ends with it, for a
    // C run time's argv[0]: C:\ and the file's name, in capitals.
    std::string dosPath = "C:\\PROGRAM.COM";
    CommandTail tail;
};

// No .EXE that fits in conventional memory is larger, with its header.
constexpr std::size_t ProgramFileLimit = 1 << 20;

// A file's bytes as a program: an .EXE if it begins with "MZ" or "ZM",
// else a .COM; or one line naming the file and what is wrong with it.
std::variant<ProgramImage, LoadError> LoadProgramImage(std::vector<uint8_t> bytes, const std::string& name);
// As LoadComFile reads, but for either kind.
std::variant<ProgramImage, LoadError> LoadProgramFile(const std::string& path);

// The name DOS gives a host path: "C:\" and its last part in capitals.
std::string DosPathOf(const std::string& path);

}  // namespace dos
