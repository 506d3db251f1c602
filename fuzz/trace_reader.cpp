// Trace lines, as written by the simulated PC:
//   int 10h AX=0F00 BX=0000 CX=0000 DX=0000 -> AX=2804 BX=0000 CX=0000 DX=0000
//   out 43h B6
//   in  61h 30
//   wait 100 units (clock 100)
// each possibly followed by a remark in parentheses.
#include "trace_reader.h"

#include <cstdio>
#include <sstream>

namespace fuzz {

namespace {

std::string RemarkAfter(const std::string& line, int consumed) {
    std::size_t start = static_cast<std::size_t>(consumed);
    while (start < line.size() && line[start] == ' ') ++start;
    return line.substr(start);
}

bool ReadInterrupt(const std::string& line, TraceLine& read) {
    unsigned number, ax, bx, cx, dx, oax, obx, ocx, odx;
    int consumed = 0;
    if (std::sscanf(line.c_str(), "int %2xh AX=%4x BX=%4x CX=%4x DX=%4x -> AX=%4x BX=%4x CX=%4x DX=%4x%n",
                    &number, &ax, &bx, &cx, &dx, &oax, &obx, &ocx, &odx, &consumed) != 9 ||
        consumed == 0) {
        return false;
    }
    read.kind = TraceLine::Kind::Interrupt;
    read.number = static_cast<uint8_t>(number);
    read.in = pc::Registers{static_cast<uint16_t>(ax), static_cast<uint16_t>(bx), static_cast<uint16_t>(cx),
                            static_cast<uint16_t>(dx)};
    read.out = pc::Registers{static_cast<uint16_t>(oax), static_cast<uint16_t>(obx),
                             static_cast<uint16_t>(ocx), static_cast<uint16_t>(odx)};
    read.remark = RemarkAfter(line, consumed);
    return true;
}

bool ReadPort(const std::string& line, TraceLine& read) {
    unsigned port, value;
    int consumed = 0;
    TraceLine::Kind kind;
    if (std::sscanf(line.c_str(), "out %xh %2x%n", &port, &value, &consumed) == 2 && consumed != 0) {
        kind = TraceLine::Kind::PortOut;
    } else if (std::sscanf(line.c_str(), "in  %xh %2x%n", &port, &value, &consumed) == 2 && consumed != 0) {
        kind = TraceLine::Kind::PortIn;
    } else {
        return false;
    }
    read.kind = kind;
    read.port = static_cast<uint16_t>(port);
    read.value = static_cast<uint8_t>(value);
    read.remark = RemarkAfter(line, consumed);
    return true;
}

bool ReadWait(const std::string& line, TraceLine& read) {
    unsigned long long units;
    if (std::sscanf(line.c_str(), "wait %llu unit", &units) != 1) return false;
    read.kind = TraceLine::Kind::Wait;
    read.units = units;
    return true;
}

}  // namespace

std::vector<TraceLine> ReadTrace(const std::string& text) {
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        TraceLine read;
        read.text = line;
        if (!ReadInterrupt(line, read) && !ReadPort(line, read)) ReadWait(line, read);
        lines.push_back(read);
    }
    return lines;
}

std::optional<uint64_t> DelayUnitsOf(const TraceLine& line) {
    if (line.kind == TraceLine::Kind::Wait) return line.units;
    return std::nullopt;
}

}  // namespace fuzz
