// A script that runs an emulator (scripts/run_dosbox.sh, run_qemu.sh),
// stopped by a signal while the emulator runs, as a user's kill or a closed
// terminal stops it: the script must end at once, and every process it
// started with it. The script's standard output and error go to files of
// the scratch folder, so that a process left behind cannot hold the test.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"

namespace testing_support {

// A process's parent and name (/proc/PID/stat), or none when it is gone or
// a zombie waiting for its parent.
struct ProcessFacts {
    bool running = false;
    pid_t parent = 0;
    std::string name;
};

inline ProcessFacts FactsOf(pid_t pid) {
    // Read with read(2): a process that ends between the open and the read
    // makes the read fail with ESRCH, which a stream buffer throws.
    const int file = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY);
    if (file < 0) return {};
    char bytes[1024];
    const ssize_t got = ::read(file, bytes, sizeof bytes);
    ::close(file);
    if (got <= 0) return {};
    const std::string text(bytes, static_cast<std::size_t>(got));
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return {};
    std::istringstream rest(text.substr(close + 1));
    char state = 0;
    ProcessFacts facts;
    rest >> state >> facts.parent;
    facts.running = state != 'Z' && state != 'X';
    facts.name = text.substr(open + 1, close - open - 1);
    return facts;
}

// Every process below root, children first found first.
inline std::vector<pid_t> DescendantsOf(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        const ProcessFacts facts = FactsOf(pid);
        if (facts.running) children.emplace(facts.parent, pid);
    }
    std::vector<pid_t> found{root};
    for (std::size_t i = 0; i < found.size(); ++i) {
        const auto [first, last] = children.equal_range(found[i]);
        for (auto it = first; it != last; ++it) found.push_back(it->second);
    }
    found.erase(found.begin());
    return found;
}

struct SignalledRun {
    bool emulatorSeen = false;       // it ran when the signal was sent
    int waitStatus = 0;              // the script's, from waitpid
    bool ended = false;              // the script ended within the limit
    std::vector<std::string> left;   // its processes still running a second after it, by name
};

// Runs `bash SCRIPT ARGUMENTS...` in folder, waits (30 s at most) until one
// of its processes is named emulator (as /proc shows it, 15 characters at
// most), sends it the signal and gives it 10 s to end, and what it started
// a second more.
inline SignalledRun SignalWhileEmulatorRuns(const std::string& script, const std::vector<std::string>& arguments,
                                            const ScratchFolder& folder, const std::string& emulator, int signal) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::string> words{"bash", script};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string out = folder / "script.out", err = folder / "script.err";
    const pid_t child = ::fork();
    if (child == 0) {
        const int input = ::open("/dev/null", O_RDONLY);
        const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errors = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (input < 0 || output < 0 || errors < 0 || ::chdir(folder.path().c_str()) != 0) ::_exit(126);
        ::dup2(input, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(errors, STDERR_FILENO);
        for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(number, SIG_DFL);
        ::execv("/bin/bash", argv.data());
        ::_exit(127);
    }
    SignalledRun run;
    std::vector<pid_t> started;
    for (const auto until = Clock::now() + std::chrono::seconds(30); !run.emulatorSeen && Clock::now() < until;) {
        started = DescendantsOf(child);
        for (pid_t pid : started) run.emulatorSeen = run.emulatorSeen || FactsOf(pid).name == emulator;
        if (!run.emulatorSeen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(child, signal);
    for (const auto until = Clock::now() + std::chrono::seconds(10); !run.ended && Clock::now() < until;) {
        run.ended = ::waitpid(child, &run.waitStatus, WNOHANG) == child;
        if (!run.ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!run.ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &run.waitStatus, 0);
    }
    // A process the script killed ends as soon as the kernel runs it again:
    // a second at most.
    const auto stillRunning = [&] {
        std::vector<std::string> names;
        for (pid_t pid : started) {
            if (const ProcessFacts facts = FactsOf(pid); facts.running) names.push_back(facts.name);
        }
        return names;
    };
    for (const auto until = Clock::now() + std::chrono::seconds(1); Clock::now() < until;) {
        run.left = stillRunning();
        if (run.left.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!run.left.empty()) {  // so that a failing test leaves nothing running
        for (pid_t pid : started) {
            if (FactsOf(pid).running) ::kill(pid, SIGKILL);
        }
    }
    return run;
}

}  // namespace testing_support
