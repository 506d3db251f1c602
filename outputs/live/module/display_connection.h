// When the window's display goes away mid-run (the X server stops, or the
// window system kills the connection, as xkill does), Xlib calls its IO
// error handler and then ends the process if the handler returns: that
// would leave the run's files half made. So the window's thread never goes
// back into Xlib once its connection has broken: it says so, then waits
// for the process to end, and the run goes on without the window.
#pragma once

namespace live {

// Called on the window's thread when its connection broke, with the reason.
// It must return: the thread then waits, for good, holding nothing of the
// program's.
using DisplayLostFunction = void (*)(void* context, const char* reason);

// Watches the calling thread's connections to X from now on, instead of
// the thread that called it before; to be called on the window's thread
// before SDL opens the display. Writes to a broken
// connection raise SIGPIPE, which the program takes as a request to stop:
// the thread blocks it. A broken connection on any other thread gets
// Xlib's own handler, as before (none of the program's other threads
// talks to X).
void WatchDisplayConnection(DisplayLostFunction lost, void* context);

}  // namespace live
