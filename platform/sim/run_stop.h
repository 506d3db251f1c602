// Ending a run early: a signal handler or a window asks for it, and the
// simulated PC ends the run at its next wait by throwing RunStopped, so
// that every output is unwound as in a failed run.
#pragma once

#include <optional>

namespace sim {

// The status the program should exit with.
struct RunStopped {
    int status;
};

// Safe to call from a signal handler; the first request wins.
void RequestStop(int status);
std::optional<int> StopRequested();
// Throws RunStopped when a stop has been requested.
void ThrowIfStopRequested();

}  // namespace sim
