// A host program's command line read as the GNU tools read theirs
// (getopt_long): options and operands in the order given, a value as
// "--name=value" or "--name value", a long name shortened as long as it
// stays unambiguous, "--" ending the options, "-" an operand. The messages
// are the program's own; getopt prints nothing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

struct OptionName {
    const char* name;  // the long name, without "--"
    bool takesValue = false;
    char shortName = 0;  // as -h for --help; 0 for none
};

// One argument of the command line, in its place.
struct Argument {
    std::string_view option;  // the option's long name; empty for an operand
    // The option's value (nullopt when the command line ends before it), or
    // the operand itself.
    std::optional<std::string> value;

    bool isOperand() const { return option.empty(); }
};

struct CommandLineError {
    std::string message;  // one line: "PROGRAM: unknown option '--x' (see PROGRAM --help)"
};

// Every argument after the program's name. Re-entrant: each call reads its
// own command line from the start.
std::variant<std::vector<Argument>, CommandLineError> ReadCommandLine(const char* program,
                                                                      std::span<const OptionName> options,
                                                                      const std::vector<std::string>& arguments);

// What --version prints first: "PROGRAM (pcdemo) VERSION" and the copyright.
std::string VersionText(const char* program);

}  // namespace host
