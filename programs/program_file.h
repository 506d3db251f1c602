// The program pcsim runs: a .COM or an .EXE file, or "-" for standard
// input, read whole before the run starts.
#pragma once

#include <string>
#include <variant>

#include "cpu/program_image.h"

namespace pcsim {

constexpr const char* StandardInputName = "-";

// The program's name in messages and the window's title: its file's last
// component, or "standard input".
std::string ProgramName(const std::string& path);

std::variant<dos::ProgramImage, dos::LoadError> LoadProgram(const std::string& path);

}  // namespace pcsim
