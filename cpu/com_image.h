// A DOS .COM program as DOS loads it: the file's bytes, copied to offset
// 100h of one segment, at most 65,280 of them.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace dos {

// A segment less the 256-byte program segment prefix in front of the image.
constexpr std::size_t ComFileLimit = 0x10000 - 0x100;

struct ComImage {
    std::vector<uint8_t> bytes;
};

// Why a file is not a program that can run: one line, naming the file.
struct LoadError {
    std::string message;
};

std::variant<ComImage, LoadError> LoadComImage(std::vector<uint8_t> bytes, const std::string& name);
// Any file that can be read, a FIFO too (read as its writer writes). A stop
// request (sim::RequestStop) ends the wait for a FIFO's writer at once,
// with a LoadError: the caller asks sim::StopRequested() before reporting it.
std::variant<ComImage, LoadError> LoadComFile(const std::string& path);
// A file's bytes, at most limit of them and one more, so that a larger
// file shows; read as LoadComFile reads.
std::variant<std::vector<uint8_t>, LoadError> ReadProgramFile(const std::string& path, std::size_t limit);

}  // namespace dos
