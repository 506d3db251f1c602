// Emscripten's C library declares ppoll but has none; the simulated PC's
// waits (platform/sim/run_stop.cpp) call it. This one is poll with the
// timeout rounded up to the millisecond, and no signal mask (the page has
// no signals). The page runs its simulated PC unpaced, so only a stop
// request's wait could reach it.
#include <poll.h>

#include <climits>
#include <ctime>

extern "C" int ppoll(struct pollfd* descriptors, nfds_t count, const struct timespec* timeout, const sigset_t*) {
    if (!timeout) return ::poll(descriptors, count, -1);
    const long long milliseconds = timeout->tv_sec * 1000LL + (timeout->tv_nsec + 999'999) / 1'000'000;
    return ::poll(descriptors, count, milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds));
}
