// A program run as a child process, with its standard output and error in
// files of a scratch folder, and environment variables set or removed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A folder of this process's own under $TMPDIR (or /tmp), removed with it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadWholeFile(const std::string& path);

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
