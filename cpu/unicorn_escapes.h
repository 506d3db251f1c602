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
#include <cstddef>
#include <cstdint>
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

// A store into the code of the block that runs it makes QEMU give the block
// up before the store and run the storing instruction again, alone in a
// block of its own. The link sends QEMU's one way of doing so
// (cpu_loop_exit_noexc, which Unicorn's x86 reaches from nowhere else in a
// run without debug registers) through here (see cpu/CMakeLists.txt): the
// restarts on this thread are counted, and the listener, if any, is told
// before the instruction is translated again.
uint64_t StoreRestarts();
// The room Unicorn's translations take in its code buffer on this thread,
// since its engine began or was last flushed (from the blocks tb_gen_code
// makes, through the link in the same way): code that rewrites itself is
// translated anew each time, and only a flush gives the room back. The
// buffer is TranslationBufferBytes (tcg_exec_init, through the link): QEMU's
// own flush of a full buffer crashes Unicorn 2.0.1 (tb_set_jmp_target).
constexpr std::size_t TranslationBufferBytes = 4u << 20;
std::size_t TranslatedBytes();
void TranslationsFlushed();
class StoreRestartListener {
public:
    virtual void storeRestarts() = 0;

protected:
    ~StoreRestartListener() = default;
};
// The listener on this thread while it exists.
class ListeningToStoreRestarts {
public:
    explicit ListeningToStoreRestarts(StoreRestartListener* listener);
    ~ListeningToStoreRestarts();
    ListeningToStoreRestarts(const ListeningToStoreRestarts&) = delete;
    ListeningToStoreRestarts& operator=(const ListeningToStoreRestarts&) = delete;

private:
    StoreRestartListener* previous_;
};

}  // namespace dos
