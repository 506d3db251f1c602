// Ending a run early: a stop request ends every kind of wait at once, one
// that begins after the request as surely as one under way. A request
// lasts for the life of the process, so each case runs in a child.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/sim/run_stop.h"

namespace {

using namespace std::chrono_literals;

constexpr int StopStatus = 143;
constexpr int Wrong = 1;

// Exits with the status of a stop asked for before every kind of wait, or
// with Wrong.
[[noreturn]] void WaitInEveryWayAfterAStop() {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) std::_Exit(Wrong);
    if (sim::StopRequestedWithin(0ms)) std::_Exit(Wrong);  // no request yet
    errno = EINTR;
    sim::RequestStop(StopStatus);
    if (errno != EINTR) std::_Exit(Wrong);  // a signal handler leaves errno as it was
    sim::RequestStop(StopStatus + 1);       // the first request wins
    if (!sim::StopRequestedWithin(1h)) std::_Exit(Wrong);
    if (sim::WaitUntilReadable(pipe[0])) std::_Exit(Wrong);  // nothing to read, and it never will be
    if (sim::WaitUntilWritable(pipe[1])) std::_Exit(Wrong);  // room to write, but the stop comes first
    try {
        sim::SleepUntil(std::chrono::steady_clock::now() + 1h);
    } catch (const sim::RunStopped& stopped) {
        std::_Exit(stopped.status);
    }
    std::_Exit(Wrong);
}

TEST(RunStopDeathTest, EndsEveryWaitAtOnceWithTheFirstStatusAsked) {
    EXPECT_EXIT(WaitInEveryWayAfterAStop(), ::testing::ExitedWithCode(StopStatus), "");
}

}  // namespace
