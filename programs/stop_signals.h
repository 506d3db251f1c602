// Interrupting a run: SIGINT, SIGTERM, SIGHUP and SIGPIPE end it at the
// simulated PC's next wait, with status 128 + the signal's number, so that
// every output is unwound (temporaries removed) instead of left half made.
#pragma once

namespace host {

// Installs the handlers, without SA_RESTART, so that a blocking open or
// write (a FIFO with no reader) returns at once with EINTR.
void StopRunOnSignals();

}  // namespace host
