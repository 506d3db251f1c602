// build/demo (installed as pcdemo): the demonstration on a simulated PC with its defaults
// (colour adapter, 640 KB), delay units in real time, the display in a
// window and the speaker played live when the host has them (and silently
// without them). Standard error says only what a user would miss: that
// there is no window or no sound (and why), and how to end a run whose
// window stays up after it, which would otherwise look frozen. Exit status 1 when the report did not all reach
// standard output, 128 + N when signal N ended the run, 130 when the window
// was closed during the run. It speaks under the name it was run by, so
// that the installed pcdemo says "pcdemo". Its only options are --help and
// --version (from which its manual page is made); anything else is a bad
// command line, status 2.
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "outputs/live/live_speaker.h"
#include "outputs/live/live_window.h"
#include "platform/sim/run_stop.h"
#include "platform/sim/simulated_pc.h"
#include "programs/command_line.h"
#include "programs/standard_streams.h"
#include "programs/stop_signals.h"

namespace {

constexpr int DefaultScale = 2;
constexpr int BadCommandLine = 2;

// The last component of the name it was run by; "demo" when there is none.
std::string OwnName(int argc, char** argv) {
    if (argc < 1 || argv[0] == nullptr || argv[0][0] == '\0') return "demo";
    const std::string path = argv[0];
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? "demo" : name;
}

std::string UsageText(const std::string& name) {
    return "Usage: " + name + " [OPTION]\n"
           "Run the PC demonstration on a simulated PC in real time (13 seconds): the\n"
           "report on standard output, the display in a window and the speaker played\n"
           "live where the host has them. The window stays when the run ends, until it\n"
           "is closed or a key is pressed.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "Exit status:\n"
           "  0      the run ended\n"
           "  1      standard output lost bytes of the report\n"
           "  2      a bad command line; nothing runs\n"
           "  128+N  signal N ended the run (130 also when the window was closed)\n";
}

// Whether to run: nullopt; else the exit status after --help, --version or
// a bad command line.
std::optional<int> ReadOptions(const std::string& name, int argc, char** argv) {
    static const host::OptionName Names[] = {{"help", false, 'h'}, {"version"}};
    const auto read = host::ReadCommandLine(name.c_str(), Names, std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<host::CommandLineError>(&read)) {
        std::cerr << error->message << '\n';
        return BadCommandLine;
    }
    const auto& arguments = std::get<std::vector<host::Argument>>(read);
    for (const host::Argument& argument : arguments) {
        if (argument.isOperand()) {
            std::cerr << name << ": takes no operand ('" << *argument.value << "'; see " << name << " --help)\n";
            return BadCommandLine;
        }
    }
    if (arguments.empty()) return std::nullopt;
    std::cout << (arguments.front().option == "help" ? UsageText(name) : host::VersionText(name.c_str()));
    return host::CloseStandardOutput(name.c_str()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    host::KeepStandardStreamsOpen();
    const std::string name = OwnName(argc, argv);
    if (const auto status = ReadOptions(name, argc, argv)) return *status;
    host::StopRunOnSignals();
    sim::Config config;
    config.pacing = sim::Pacing::RealTime;
    sim::SimulatedPc pc(config);
    sim::StandardOutputSink console;
    pc.setConsole(console);
    std::string noSound;
    std::unique_ptr<tools::LiveSpeaker> live = tools::LiveSpeaker::open(noSound);
    if (!live) std::cerr << name << ": no sound (" << noSound << ")\n";
    if (live) {
        live->listenTo(pc.speaker());
        live->start();
    }
    std::string noWindow;
    const std::string title = tools::WindowTitle(name, "the demonstration", config.adapter);
    std::unique_ptr<tools::LiveWindow> window =
        tools::LiveWindow::open(pc, title, DefaultScale, tools::LiveWindow::Scaling::AtMost, noWindow);
    if (!window) std::cerr << name << ": no window (" << noWindow << ")\n";
    try {
        sim::CurrentPc installed(pc);
        RunDemonstration();
    } catch (const sim::RunStopped& stopped) {
        return stopped.status;
    }
    if (window && !window->showEndOfRun(noWindow)) {
        std::cerr << name << ": no window (" << noWindow << ")\n";
        window.reset();
    }
    if (live) live->finish(pc.clock().now());
    const int status = host::CloseStandardOutput(name.c_str(), console.firstError()) ? 0 : 1;
    if (window) {
        if (const auto stopped = window->waitUntilDismissed(name.c_str())) return *stopped;
    }
    return status;
}
