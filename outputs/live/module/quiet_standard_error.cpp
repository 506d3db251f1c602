/*
 * Points descriptor 2 at /dev/null and later puts a saved duplicate back, under one lock and in
 * process-wide variables where saved also tells whether quiet is on.
 */
#include "quiet_standard_error.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <mutex>

namespace live {

namespace {

std::mutex guard;
int saved = -1;  // standard error, while it is quiet
pthread_t quietThread{};

}  // namespace

QuietStandardError::QuietStandardError() {
    std::lock_guard lock(guard);
    saved = ::dup(STDERR_FILENO);
    quietThread = pthread_self();
    if (saved < 0) return;  // it could not be given back
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
}

QuietStandardError::~QuietStandardError() { EndOnThisThread(); }

void QuietStandardError::EndOnThisThread() {
    std::lock_guard lock(guard);
    // After an early end saved is -1, so the destructor's own call changes nothing.
    if (saved < 0 || !pthread_equal(quietThread, pthread_self())) return;
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    saved = -1;
}

}  // namespace live
