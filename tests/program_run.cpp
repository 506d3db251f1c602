// fork and exec, not system(): no shell between the test and the program,
// so names of any length and any character reach it as they are.
#include "program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>

namespace testing_support {

namespace {

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

std::filesystem::path ScratchRoot() {
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir && *tmpdir ? std::filesystem::path(tmpdir) : std::filesystem::path("/tmp");
}

// In the child, after fork: only async-signal-safe calls until exec.
// Everything is made before fork, as a test may have threads running.
[[noreturn]] void StartChild(const char* program, char* const* argv, const char* folder, const RunSettings& settings,
                             const char* outputFile, int input, int output, int errors) {
    ::dup2(input, STDIN_FILENO);
    if (settings.standardErrorClosed) {
        ::close(STDERR_FILENO);
    } else {
        ::dup2(errors, STDERR_FILENO);
    }
    if (settings.standardOutputClosed) {
        ::close(STDOUT_FILENO);
    } else if (outputFile) {
        const int file = ::open(outputFile, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (file < 0) ::_exit(126);
        ::dup2(file, STDOUT_FILENO);
    } else {
        ::dup2(output, STDOUT_FILENO);
    }
    if (::chdir(folder) != 0) ::_exit(126);
    // As from an interactive shell, whatever the test runner ignores.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(signal, SIG_DFL);
    if (settings.fileSizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*settings.fileSizeLimit, *settings.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (settings.unprivileged && ::geteuid() == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(NoGroup) != 0 || ::setuid(Nobody) != 0) ::_exit(126);
    }
    ::execv(program, argv);
    ::_exit(127);
}

using Clock = std::chrono::steady_clock;

// RunSettings::signalAfter: the signal when it is due, then SIGKILL.
class SignalTimer {
public:
    explicit SignalTimer(const RunSettings& settings) {
        if (!settings.signalAfter) return;
        number_ = settings.signalAfter->number;
        due_ = Clock::now() + settings.signalAfter->after;
    }
    // How long poll() may wait: until the next signal is due (-1: no end).
    int timeoutMs() const {
        if (due_ == Never) return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due_ - Clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    void sendIfDue(pid_t child) {
        if (Clock::now() < due_) return;
        ::kill(child, number_);
        due_ = number_ == SIGKILL ? Never : Clock::now() + KillAfterSignal;
        number_ = SIGKILL;
    }

private:
    static constexpr Clock::time_point Never = Clock::time_point::max();
    int number_ = 0;
    Clock::time_point due_ = Never;
};

// Reads both pipes to their ends, feeding standard input as it goes.
void Collect(pid_t child, int input, int output, int errors, const RunSettings& settings, ProgramRun& run) {
    std::string toWrite = settings.standardInput.value_or("");
    std::size_t written = 0;
    bool signalSent = false;
    SignalTimer timer(settings);
    if (toWrite.empty() && input >= 0) {
        ::close(input);
        input = -1;
    }
    while (output >= 0 || errors >= 0) {
        pollfd watched[3] = {{output, POLLIN, 0}, {errors, POLLIN, 0}, {input, POLLOUT, 0}};
        const int ready = ::poll(watched, 3, timer.timeoutMs());
        timer.sendIfDue(child);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                ::close(watched[i].fd);
                (i == 0 ? output : errors) = -1;
                continue;
            }
            (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(got));
            if (i == 0 && settings.signalOnFirstOutput && !signalSent) {
                ::kill(child, *settings.signalOnFirstOutput);
                signalSent = true;
            }
        }
        if (input >= 0 && watched[2].revents != 0) {
            const ssize_t put = ::write(input, toWrite.data() + written, std::min<std::size_t>(toWrite.size() - written, 65536));
            if (put > 0) written += static_cast<std::size_t>(put);
            if (put <= 0 || written == toWrite.size()) {
                ::close(input);
                input = -1;
            }
        }
    }
    if (input >= 0) ::close(input);
}

// Whether a user who is neither the owner nor in the group may run the
// file: every folder on its path searchable by others, the file executable.
bool OthersMayRun(const std::filesystem::path& program) {
    const std::filesystem::path absolute = std::filesystem::absolute(program);
    struct stat facts{};
    if (::stat(absolute.c_str(), &facts) != 0 || !(facts.st_mode & S_IXOTH)) return false;
    for (std::filesystem::path above = absolute.parent_path(); !above.empty(); above = above.parent_path()) {
        if (::stat(above.c_str(), &facts) != 0 || !(facts.st_mode & S_IXOTH)) return false;
        if (above == above.root_path()) break;
    }
    return true;
}

// The program as another user can reach it: itself, or, when it lies in a
// private folder (a checkout in a 0700 folder, say), a copy in a scratch
// folder open to everyone, made once and removed when the tests end.
std::string ReachableByOthers(const std::string& program) {
    if (OthersMayRun(program)) return program;
    static std::mutex copying;
    static std::map<std::string, std::string> copies;
    static ScratchFolder folder;
    std::lock_guard lock(copying);
    auto& copy = copies[program];
    if (copy.empty()) {
        if (!folder.openToEveryone()) return program;
        copy = folder / std::filesystem::path(program).filename().string();
        std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(copy, std::filesystem::perms(0755));
    }
    return copy;
}

}  // namespace

ScratchFolder::ScratchFolder() {
    std::string pattern = (ScratchRoot() / "pcdemo_test.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder in " + ScratchRoot().string());
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool ScratchFolder::openToEveryone() const {
    for (std::filesystem::path above = path_.parent_path(); !above.empty(); above = above.parent_path()) {
        struct stat facts{};
        if (::stat(above.c_str(), &facts) != 0 || !(facts.st_mode & S_IXOTH)) return false;
        if (above == above.root_path()) break;
    }
    return ::chmod(path_.c_str(), 0777) == 0;
}

ProgramRun RunProgram(const std::string& given, const std::vector<std::string>& arguments,
                      const ScratchFolder& folder, const RunSettings& settings) {
    const std::string program = settings.unprivileged && ::geteuid() == 0 ? ReachableByOthers(given) : given;
    int output[2];
    int errors[2];
    int input[2];
    if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0 || ::pipe2(input, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // A test that runs the program with no reader must not be killed itself.
    ::signal(SIGPIPE, SIG_IGN);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string where = folder.path().string();
    const char* outputFile = settings.standardOutputFile ? settings.standardOutputFile->c_str() : nullptr;
    const pid_t child = ::fork();
    if (child == 0) StartChild(program.c_str(), argv.data(), where.c_str(), settings, outputFile, input[0], output[1], errors[1]);
    ::close(output[1]);
    ::close(errors[1]);
    ::close(input[0]);
    ProgramRun run;
    Collect(child, input[1], output[0], errors[0], settings, run);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.signalled = WIFSIGNALED(status);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

ProgramRun RunPcsim(const std::vector<std::string>& arguments, const ScratchFolder& folder,
                    const RunSettings& settings) {
    return RunProgram(PCSIM_PATH, arguments, folder, settings);
}

ProgramRun RunWavReport(const std::vector<std::string>& arguments, const ScratchFolder& folder,
                        const RunSettings& settings) {
    return RunProgram(WAV_REPORT_PATH, arguments, folder, settings);
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testing_support
