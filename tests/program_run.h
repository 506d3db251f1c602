// Running a host program as a new process, the way a user's shell would,
// with every file it writes in a scratch folder of the test's own.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A folder unique to this process and test (mkdtemp under $TMPDIR, else
// /tmp), removed with everything in it when the test ends.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // The names in the folder, sorted: what a run left behind.
    std::vector<std::string> names() const;
    // Lets another user (see RunSettings::unprivileged) write in it; false
    // when a folder above it keeps other users out.
    bool openToEveryone() const;

private:
    std::filesystem::path path_;
};

struct RunSettings {
    // Standard output: captured, or this file opened for writing (such as
    // /dev/full), or closed.
    std::optional<std::string> standardOutputFile;
    bool standardOutputClosed = false;
    bool standardErrorClosed = false;
    // Bytes to write to standard input (else /dev/null).
    std::optional<std::string> standardInput;
    // Run as a user whom file permissions bind: as root, the user nobody.
    bool unprivileged = false;
    // RLIMIT_FSIZE for the program, with SIGXFSZ ignored so that writes
    // past it fail with EFBIG as on a full disk.
    std::optional<rlim_t> fileSizeLimit;
    // Sent once the program has written its first byte to standard output.
    std::optional<int> signalOnFirstOutput;
    // Sent this long after the program starts. A program still running
    // KillAfterSignal later is killed, so that one which ignores the
    // signal fails its test instead of hanging it.
    struct TimedSignal {
        int number;
        std::chrono::milliseconds after;
    };
    std::optional<TimedSignal> signalAfter;
};

constexpr std::chrono::seconds KillAfterSignal{5};

struct ProgramRun {
    int status = -1;  // the exit status, or 128 + N when signal N killed it
    bool signalled = false;
    std::string out;
    std::string err;
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ScratchFolder& folder, const RunSettings& settings = {});

// pcsim, in the scratch folder (relative names land there).
ProgramRun RunPcsim(const std::vector<std::string>& arguments, const ScratchFolder& folder,
                    const RunSettings& settings = {});
ProgramRun RunWavReport(const std::vector<std::string>& arguments, const ScratchFolder& folder,
                        const RunSettings& settings = {});

// The whole content of a file ("" when it cannot be read).
std::string FileBytes(const std::string& path);

}  // namespace testing_support
