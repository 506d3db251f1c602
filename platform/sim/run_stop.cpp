#include "run_stop.h"

#include <atomic>

namespace sim {

namespace {

constexpr int NoRequest = -1;
std::atomic<int> requestedStatus{NoRequest};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler sets it");

}  // namespace

void RequestStop(int status) {
    int expected = NoRequest;
    requestedStatus.compare_exchange_strong(expected, status);
}

std::optional<int> StopRequested() {
    const int status = requestedStatus.load();
    if (status == NoRequest) return std::nullopt;
    return status;
}

void ThrowIfStopRequested() {
    if (auto status = StopRequested()) throw RunStopped{*status};
}

}  // namespace sim
