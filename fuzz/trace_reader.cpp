// Trace lines, as written by the simulated PC:
//   int 10h AX=0F00 BX=0000 CX=0000 DX=0000 -> AX=2804 BX=0000 CX=0000 DX=0000
//   out 43h B6
//   in  61h 30
//   int 15h AX=8600 BX=0000 CX=0000 DX=79FF -> AX=8600 BX=0000 CX=0000 DX=79FF
//   wait 31250 us (clock 31250 us)
//   count-down 100 units (clock 1031250 us)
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

constexpr uint64_t MicrosecondsPerUnit = 10000;

// The wait the firmware made, or passes of the count-down loop.
bool ReadWait(const std::string& line, TraceLine& read) {
    unsigned long long amount;
    char unit[8] = {};
    if (std::sscanf(line.c_str(), "wait %llu %2s (clock", &amount, unit) == 2 && std::string(unit) == "us") {
        read.microseconds = amount;
    } else if (std::sscanf(line.c_str(), "count-down %llu unit", &amount) == 1) {
        read.microseconds = amount * MicrosecondsPerUnit;
    } else {
        return false;
    }
    read.kind = TraceLine::Kind::Wait;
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

std::optional<uint64_t> DelayMicrosecondsOf(const TraceLine& line) {
    if (line.kind == TraceLine::Kind::Wait) return line.microseconds;
    // The call that asks the firmware for the wait: the wait line after it
    // (or the count-down, where it is refused) says how long it lasted.
    constexpr uint8_t SystemServices = 0x15, SystemWait = 0x86;
    const bool waitCall = line.isInterrupt(SystemServices) && (line.in.ax >> 8) == SystemWait;
    if (waitCall && line.in.cx <= 0x000F && (uint32_t{line.in.cx} << 16 | line.in.dx) <= 1000000) return 0;
    return std::nullopt;
}

}  // namespace fuzz
