// A program run as a child process that the test watches while it runs
// (a window's), with its standard output and error in files of a scratch
// folder (program_run.h's), and environment variables set or removed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "program_run.h"

namespace testing_support {

class ChildProcess {
public:
    // Environment changes: a value sets the variable, nullopt removes it.
    using Environment = std::map<std::string, std::optional<std::string>>;

    // Starts program with arguments; output goes to outPath and errPath.
    ChildProcess(const std::vector<std::string>& command, const Environment& environment, const std::string& outPath,
                 const std::string& errPath);
    // Kills the child if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running();
    // The exit status, or nullopt if it has not ended within timeout (or
    // was ended by a signal, given as 128 + signal).
    std::optional<int> wait(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace testing_support
