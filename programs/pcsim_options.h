// The command line of pcsim: how to build the simulated PC and what to record.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/sim/simulated_pc.h"

namespace pcsim {

struct Options {
    sim::Config machine;
    std::optional<std::string> tracePath;
    std::optional<std::string> screenPath;  // PNG of the display at the end
    int screenScale = 2;
    std::optional<std::string> wavPath;  // the speaker, as a WAV file
    bool sound = true;                   // play the speaker live (real time only)
    bool window = true;                  // show the display in a window (real time only)
    bool help = false;
};

struct OptionError {
    std::string message;  // one line, naming the option and what it accepts
};

std::variant<Options, OptionError> ParseOptions(const std::vector<std::string>& arguments);

const char* UsageText();

}  // namespace pcsim
