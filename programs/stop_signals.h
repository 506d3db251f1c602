// Interrupting a run: SIGINT, SIGTERM, SIGHUP and SIGPIPE end it at once,
// even in the middle of a long wait, with status 128 + the signal's
// number; every output is still written up to that moment.
#pragma once

namespace host {

// A run that signal N ends exits with SignalStatusBase + N, as a shell
// reports it.
constexpr int SignalStatusBase = 128;

// Installs the handlers, without SA_RESTART, so that a blocking write (to a
// FIFO whose reader has stopped reading) returns at once with EINTR. Every
// wait of the program's own wakes on the request (sim::SleepUntil).
void StopRunOnSignals();

}  // namespace host
