// A request also writes one byte to a pipe, so that a wait polls that pipe
// beside what it waits for and wakes the moment a request comes, whichever
// thread took the signal. The pipe is made by the first wait; a request
// before it needs no byte, as every wait checks the status first.
#include "run_stop.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace sim {

namespace {

constexpr int NoRequest = -1;
std::atomic<int> requestedStatus{NoRequest};
std::atomic<int> wakeWriter{-1};
int wakeReader = -1;
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler uses them");

// Sequentially consistent with RequestStop: either the request sees the
// writer and writes its byte, or the wait that made the pipe sees the
// request before it polls.
void MakeWakePipe() {
    static std::once_flag made;
    std::call_once(made, [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
        wakeReader = ends[0];
        wakeWriter.store(ends[1]);
    });
}

// Without the pipe (no descriptor left), a wait looks at the status this often.
constexpr timespec UnwokenSlice{0, 50'000'000};

bool Longer(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

timespec AsTimespec(std::chrono::nanoseconds duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
}

enum class WaitEnd { Ready, TimedOut, Stopped };

// Polls descriptor for events (or nothing, for -1) and the wake pipe, for
// at most timeout (or without end, for null).
WaitEnd PollWithStop(int descriptor, short events, const timespec* timeout) {
    MakeWakePipe();
    if (StopRequested()) return WaitEnd::Stopped;
    if (wakeReader < 0 && (!timeout || Longer(*timeout, UnwokenSlice))) timeout = &UnwokenSlice;
    pollfd watched[2] = {{wakeReader, POLLIN, 0}, {descriptor, events, 0}};
    const int ready = ::ppoll(watched, 2, timeout, nullptr);
    if (StopRequested()) return WaitEnd::Stopped;
    if (ready > 0 && watched[1].revents != 0) return WaitEnd::Ready;
    return WaitEnd::TimedOut;  // or interrupted by another signal: the caller looks again
}

// True once descriptor is ready for events (or has an error); false on a stop request.
bool WaitUntilReady(int descriptor, short events) {
    for (;;) {
        const WaitEnd end = PollWithStop(descriptor, events, nullptr);
        if (end != WaitEnd::TimedOut) return end == WaitEnd::Ready;
    }
}

}  // namespace

void RequestStop(int status) {
    int expected = NoRequest;
    if (!requestedStatus.compare_exchange_strong(expected, status)) return;
    const int writer = wakeWriter.load();
    if (writer < 0) return;
    const int saved = errno;  // the interrupted code may be about to read it
    [[maybe_unused]] const ssize_t written = ::write(writer, "", 1);
    errno = saved;
}

std::optional<int> StopRequested() {
    const int status = requestedStatus.load();
    if (status == NoRequest) return std::nullopt;
    return status;
}

void ThrowIfStopRequested() {
    if (auto status = StopRequested()) throw RunStopped{*status};
}

void SleepUntil(std::chrono::steady_clock::time_point deadline) {
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
        const timespec left = AsTimespec(deadline - now);
        if (PollWithStop(-1, 0, &left) == WaitEnd::Stopped) break;
    }
    ThrowIfStopRequested();
}

bool WaitUntilReadable(int descriptor) { return WaitUntilReady(descriptor, POLLIN); }

bool WaitUntilWritable(int descriptor) { return WaitUntilReady(descriptor, POLLOUT); }

bool StopRequestedWithin(std::chrono::milliseconds duration) {
    const timespec timeout = AsTimespec(duration);
    return PollWithStop(-1, 0, &timeout) == WaitEnd::Stopped;
}

}  // namespace sim
