// Unicorn's ways out of the emulator, brought back to us. Unicorn 2.0.1
// gives up on some code it cannot translate (QEMU's tcg_abort: a far jump
// or call through a register, found by the fuzzer) by printing "tcg fatal
// error" to the process's standard error and calling abort(). The build
// renames, in a copy of Unicorn's archive, every reference it makes to
// abort, exit, the assertion failure, perror, printf and the standard
// streams (cpu/unicorn_escapes.syms) to the functions and stream here (and
// its memcmp, for the fuzzer's sake: unicorn_escapes.cpp): its
// text goes to a buffer of ours, and an abort inside a run lands back in
// that run, on its own thread, without a signal. Nothing else in the
// process is touched: another thread's abort or its standard error stay
// as they are.
#pragma once

#include <csetjmp>
#include <string>

namespace dos {

// Where Unicorn's aborts land on this thread while it exists; with none
// (nullptr), an abort is the process's, as Unicorn meant it. A landing is
// only ever jumped to from Unicorn's own frames: calls made from our hooks
// back into Unicorn set none, so no jump skips a C++ destructor.
class UnicornAbortLanding {
public:
    explicit UnicornAbortLanding(std::jmp_buf* landing);
    ~UnicornAbortLanding();
    UnicornAbortLanding(const UnicornAbortLanding&) = delete;
    UnicornAbortLanding& operator=(const UnicornAbortLanding&) = delete;

private:
    std::jmp_buf* previous_;
};

// What Unicorn wrote since the last call (the end of it, at most a few
// hundred characters); the buffer starts afresh.
std::string TakeUnicornText();

}  // namespace dos
