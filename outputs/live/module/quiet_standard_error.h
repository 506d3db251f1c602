// Standard error closed for a while: some SDL back ends print there when
// they find no device, and the program's own messages are its only
// business on standard error.
#pragma once

namespace live {

// Standard error goes to /dev/null for the life of this object. One is
// alive at a time (the sound device and the window start one after the
// other).
class QuietStandardError {
public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

    // Gives standard error back now if the calling thread has it quiet: for
    // a thread that will never leave its quiet part (display_connection.h).
    static void EndOnThisThread();
};

}  // namespace live
