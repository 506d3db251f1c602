// The command line of pcsim: how to build the simulated PC and what to record.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cpu/program_run.h"
#include "platform/sim/devices/key_script.h"
#include "platform/sim/simulated_pc.h"

namespace pcsim {

struct Options {
    sim::Config machine;
    std::optional<std::string> tracePath;
    std::optional<std::string> screenPath;  // PNG of the display at the end
    int screenScale = 2;
    bool scaleGiven = false;  // --scale given: the window takes it even if it runs off the screen
    std::optional<std::string> wavPath;  // the speaker, as a WAV file
    bool sound = true;                   // play the speaker live (real time only)
    bool window = true;                  // show the display in a window (real time only)
    bool help = false;     // print the usage and exit
    bool version = false;  // print the version and exit
    // A .COM to run on the simulated PC instead of the built-in
    // demonstration, with its limits and the strict firmware.
    std::optional<std::string> programPath;
    // The words after it: the program's command tail.
    std::vector<std::string> programArguments;
    dos::RunSettings program;
    // The keys of --keys, typed in virtual time.
    std::optional<std::vector<sim::TimedScanCode>> keys;
};

struct OptionError {
    std::string message;  // one line, naming the option and what it accepts
};

std::variant<Options, OptionError> ParseOptions(const std::vector<std::string>& arguments);

// What --help and --version print, on standard output.
const char* UsageText();
std::string VersionText();

}  // namespace pcsim
