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
    bool help = false;
};

struct OptionError {
    std::string message;  // one line, naming the option and what it accepts
};

std::variant<Options, OptionError> ParseOptions(const std::vector<std::string>& arguments);

const char* UsageText();

}  // namespace pcsim
