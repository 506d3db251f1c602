// Ending a run early: a signal handler or a window asks for it, and the
// simulated PC ends the run at its next wait by throwing RunStopped, so
// that every output is unwound as in a failed run. A wait already under
// way (a long firmware wait in real time, a FIFO's writer or reader
// awaited) ends at once.
#pragma once

#include <chrono>
#include <optional>

namespace sim {

// The status the program should exit with.
struct RunStopped {
    int status;
};

// Safe to call from a signal handler and from any thread; the first
// request wins.
void RequestStop(int status);
std::optional<int> StopRequested();
// Throws RunStopped when a stop has been requested.
void ThrowIfStopRequested();

// Sleeps until the deadline, or throws RunStopped as soon as a stop is
// requested.
void SleepUntil(std::chrono::steady_clock::time_point deadline);
// Waits until descriptor has something to read (data, its end or an
// error), or room to write (or an error); false as soon as a stop is
// requested instead.
bool WaitUntilReadable(int descriptor);
bool WaitUntilWritable(int descriptor);
// Waits for a stop request for at most the duration: whether one came.
bool StopRequestedWithin(std::chrono::milliseconds duration);

}  // namespace sim
