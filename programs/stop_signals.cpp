#include "programs/stop_signals.h"

#include <csignal>

#include "platform/sim/run_stop.h"

namespace host {

namespace {


void AskToStop(int signal) { sim::RequestStop(SignalStatusBase + signal); }

}  // namespace

void StopRunOnSignals() {
    struct sigaction action{};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        // A signal ignored from the start (nohup, a background job) stays ignored.
        struct sigaction previous{};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace host
