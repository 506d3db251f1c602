// getopt_long with its state reset before each command line (optind = 0,
// glibc's full restart), its own messages off (a leading ':' in the short
// options) and the arguments taken in order (a leading '-'): an operand is
// handed back in its place, so nothing is moved and "--" still ends the
// options.
#include "programs/command_line.h"

#include <getopt.h>

namespace host {

namespace {

constexpr int InOrderOperand = 1;  // getopt_long's code for an operand in its place
constexpr int MissingValue = ':';
constexpr int Refused = '?';
constexpr int FirstLongCode = 256;  // above every short option's character

std::string ShortOptions(std::span<const OptionName> names) {
    std::string text = "-:";
    for (const OptionName& name : names) {
        if (name.shortName == 0) continue;
        text += name.shortName;
        if (name.takesValue) text += ':';
    }
    return text;
}

std::vector<option> LongOptions(std::span<const OptionName> names) {
    std::vector<option> table;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int has = names[i].takesValue ? required_argument : no_argument;
        table.push_back({names[i].name, has, nullptr, FirstLongCode + static_cast<int>(i)});
    }
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

// The table's entry for a code that getopt_long returned or left in optopt.
const OptionName& Named(int code, std::span<const OptionName> names) {
    if (code >= FirstLongCode) return names[static_cast<std::size_t>(code - FirstLongCode)];
    for (const OptionName& name : names) {
        if (name.shortName == code) return name;
    }
    return names.front();  // not reached: getopt_long knows only these codes
}

// "--a, --b or --c": the long names that begin with what was written.
std::string Candidates(const std::string& written, std::span<const OptionName> names) {
    const std::string begun = written.substr(2, written.find('=') - 2);
    std::vector<std::string> found;
    for (const OptionName& name : names) {
        const std::string full = name.name;
        if (!begun.empty() && full.starts_with(begun)) found.push_back("--" + full);
    }
    if (found.size() < 2) return "";
    std::string list = found.front();
    for (std::size_t i = 1; i < found.size(); ++i) list += (i + 1 == found.size() ? " or " : ", ") + found[i];
    return list;
}

// Why getopt_long refused the argument written: a value given to an option
// that takes none, a shortened name that fits several, or no such option.
std::string Refusal(const std::string& program, const std::string& written, std::span<const OptionName> names) {
    if (written.starts_with("--")) {
        if (optopt != 0) {
            return program + ": --" + Named(optopt, names).name + " takes no value ('" + written + "')";
        }
        const std::string candidates = Candidates(written, names);
        if (!candidates.empty()) return program + ": ambiguous option '" + written + "' (" + candidates + ")";
    }
    return program + ": unknown option '" + written + "' (see " + program + " --help)";
}

}  // namespace

std::variant<std::vector<Argument>, CommandLineError> ReadCommandLine(const char* program,
                                                                      std::span<const OptionName> names,
                                                                      const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int count = static_cast<int>(words.size());
    const std::string shortOptions = ShortOptions(names);
    const std::vector<option> longOptions = LongOptions(names);

    std::vector<Argument> read;
    optind = 0;
    opterr = 0;
    for (;;) {
        const int at = optind == 0 ? 1 : optind;  // the word getopt_long reads now
        const int code = getopt_long(count, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (code == -1) break;
        if (code == InOrderOperand) {
            read.push_back({"", optarg});
        } else if (code == Refused) {
            return CommandLineError{Refusal(program, words[static_cast<std::size_t>(at)], names)};
        } else if (code == MissingValue) {
            read.push_back({Named(optopt, names).name, std::nullopt});
        } else {
            const OptionName& name = Named(code, names);
            read.push_back({name.name, name.takesValue ? std::optional<std::string>(optarg) : std::nullopt});
        }
    }
    // After "--", every word is an operand.
    for (int i = optind; i < count; ++i) read.push_back({"", words[static_cast<std::size_t>(i)]});
    return read;
}

std::string VersionText(const char* program) {
    return std::string(program) + " (" PCDEMO_PACKAGE ") " PCDEMO_VERSION "\n" +
           "Copyright (c) 2026 The pcdemo authors; the MIT License.\n";
}

}  // namespace host
