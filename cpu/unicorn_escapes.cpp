// The targets of the renamed references in Unicorn's archive; see
// unicorn_escapes.h. Their names and signatures are those of the C library
// functions they stand for.
#include "cpu/unicorn_escapes.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>

namespace dos {

namespace {

// The end of what Unicorn wrote: it only ever writes a line before it gives
// up, so a little is all there is to keep.
constexpr std::size_t KeptCharacters = 512;

std::string& UnicornText() {
    static std::string text;
    return text;
}

ssize_t KeepText(void*, const char* bytes, std::size_t size) {
    std::string& text = UnicornText();
    text.append(bytes, size);
    if (text.size() > KeptCharacters) text.erase(0, text.size() - KeptCharacters);
    return static_cast<ssize_t>(size);
}

FILE* OpenTextStream() {
    FILE* stream = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, KeepText, nullptr, nullptr});
    if (stream) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream ? stream : stderr;
}

thread_local std::jmp_buf* landing = nullptr;
thread_local uint64_t storeRestarts = 0;
thread_local uintptr_t firstBlock = 0, lastBlock = 0;
thread_local StoreRestartListener* restartListener = nullptr;

// Outside a run Unicorn's message is the last word the process has: it
// goes to standard error as Unicorn wrote it.
[[noreturn]] void GiveUp(int status, bool abnormal) {
    std::fputs(TakeUnicornText().c_str(), stderr);
    if (abnormal) std::abort();
    std::exit(status);
}

}  // namespace

UnicornAbortLanding::UnicornAbortLanding(std::jmp_buf* here) : previous_(landing) { landing = here; }

UnicornAbortLanding::~UnicornAbortLanding() { landing = previous_; }

uint64_t StoreRestarts() { return storeRestarts; }

std::size_t TranslatedBytes() { return lastBlock - firstBlock; }

void TranslationsFlushed() { firstBlock = lastBlock = 0; }

ListeningToStoreRestarts::ListeningToStoreRestarts(StoreRestartListener* listener) : previous_(restartListener) {
    restartListener = listener;
}

ListeningToStoreRestarts::~ListeningToStoreRestarts() { restartListener = previous_; }

std::string TakeUnicornText() {
    std::string text;
    text.swap(UnicornText());
    return text;
}

}  // namespace dos

extern "C" {

FILE* pcdemo_unicorn_stderr = dos::OpenTextStream();
FILE* pcdemo_unicorn_stdout = pcdemo_unicorn_stderr;

// Only Unicorn's C frames lie between a landing and the abort (see
// UnicornAbortLanding), so the jump skips no C++ destructor; the engine is
// then only closed.
[[noreturn]] void pcdemo_unicorn_abort() {
    if (dos::landing) std::longjmp(*dos::landing, 1);
    dos::GiveUp(EXIT_FAILURE, true);
}

[[noreturn]] void pcdemo_unicorn_exit(int status) { dos::GiveUp(status, false); }

[[noreturn]] void pcdemo_unicorn_assert_fail(const char* assertion, const char* file, unsigned line,
                                             const char* function) {
    std::fprintf(pcdemo_unicorn_stderr, "%s:%u: %s: Assertion `%s' failed.\n", file, line, function, assertion);
    pcdemo_unicorn_abort();
}

void pcdemo_unicorn_perror(const char* text) {
    const char* reason = std::strerror(errno);
    if (text && *text) {
        std::fprintf(pcdemo_unicorn_stderr, "%s: %s\n", text, reason);
    } else {
        std::fprintf(pcdemo_unicorn_stderr, "%s\n", reason);
    }
}

// Unicorn's comparisons go straight to the C library's memcmp. In the
// sanitized builds every memcmp passes AddressSanitizer's interceptor,
// which hands it to libFuzzer's comparison hook: Unicorn compares all the
// time as it translates, which took 40% of the DOS program fuzzer's run,
// and TCG's own bytes made no useful mutations.
int pcdemo_unicorn_memcmp(const void* a, const void* b, std::size_t size) {
    using Memcmp = int (*)(const void*, const void*, std::size_t);
    static const auto library = reinterpret_cast<Memcmp>(dlsym(RTLD_NEXT, "memcmp"));
    return library(a, b, size);
}

[[noreturn]] void __real_cpu_loop_exit_noexc_x86_64(void* cpu);

// QEMU leaves the block for a store into its code (see StoreRestarts): the
// listener's work is plain memory, with no call back into Unicorn.
[[noreturn]] void __wrap_cpu_loop_exit_noexc_x86_64(void* cpu) {
    ++dos::storeRestarts;
    if (dos::restartListener) dos::restartListener->storeRestarts();
    __real_cpu_loop_exit_noexc_x86_64(cpu);
}

void* __real_tb_gen_code_x86_64(void* cpu, uint64_t pc, uint64_t csBase, uint32_t flags, int cflags);

// QEMU places each new block's descriptor and code after the last one in
// its buffer, from the buffer's start after a flush.
void* __wrap_tb_gen_code_x86_64(void* cpu, uint64_t pc, uint64_t csBase, uint32_t flags, int cflags) {
    void* block = __real_tb_gen_code_x86_64(cpu, pc, csBase, flags, cflags);
    const auto at = reinterpret_cast<uintptr_t>(block);
    if (at != 0) {
        if (dos::firstBlock == 0 || at < dos::firstBlock) dos::firstBlock = at;
        dos::lastBlock = std::max(dos::lastBlock, at);
    }
    return block;
}

void __real_tcg_exec_init_x86_64(void* uc, unsigned long bytes);

// Unicorn asks for QEMU's default buffer, 1 GB, which a flush touches
// whole; the processor flushes long before a buffer of its own size fills
// (cpu/unicorn_cpu.h).
void __wrap_tcg_exec_init_x86_64(void* uc, unsigned long) {
    __real_tcg_exec_init_x86_64(uc, dos::TranslationBufferBytes);
}

int pcdemo_unicorn_printf_chk(int, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vfprintf(pcdemo_unicorn_stdout, format, arguments);
    va_end(arguments);
    return written;
}

}  // extern "C"
