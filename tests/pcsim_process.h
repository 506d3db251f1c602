// pcsim as the DOS program tests run it: a command line written as one
// string of words, through the one process helper (program_run.h).
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

using testing_support::ScratchFolder;
using PcsimRun = testing_support::ProgramRun;

inline PcsimRun RunPcsimWords(const ScratchFolder& scratch, const std::string& words) {
    std::istringstream in(words);
    std::vector<std::string> arguments;
    for (std::string word; in >> word;) arguments.push_back(word);
    return testing_support::RunPcsim(arguments, scratch);
}

inline std::string ReadBytes(const std::string& path) { return testing_support::FileBytes(path); }

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
