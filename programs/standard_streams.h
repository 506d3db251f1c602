// Standard input, output and error as the host programs rely on them.
#pragma once

namespace host {

// A standard stream closed at start is opened on /dev/null the wrong way
// round (output read-only, input write-only), so that no file the program
// opens later takes its number and every write to it fails, as gnulib's
// stdopen does.
void KeepStandardStreamsOpen();

// Flushes and closes standard output, as the GNU tools do on exit: when a
// byte was lost (consoleError is the errno of a write that bypassed stdio,
// or 0), prints one line "PROGRAM: write error: REASON" on standard error
// and returns false.
bool CloseStandardOutput(const char* program, int consoleError = 0);

}  // namespace host
