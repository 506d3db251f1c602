#include "cpu/unicorn_cpu.h"

#include <sys/prctl.h>

#include <array>
#include <csetjmp>
#include <stdexcept>

#include "cpu/unicorn_escapes.h"

namespace dos {

namespace {

// Never reached: real-mode code fetches below 1 MiB + 64 KiB.
constexpr uint64_t NoEndAddress = 0xFFFFFFFFu;
constexpr std::size_t MaxBatch = 16;

}  // namespace

// Unicorn asks for huge pages for its translation buffer; the first block
// it translates would then wait for 2 MiB to be zeroed, more than a short
// program's whole run takes. Small pages cost a fault per 4 KiB translated.
UnicornCpu::UnicornCpu() {
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &engine_), "uc_open");
    cr0AtStart_ = read(UC_X86_REG_CR0);
    check(uc_ctl_exits_enable(engine_), "uc_ctl_exits_enable");
    TranslationsFlushed();
}

// An engine that aborted is closed like any other: it gave up translating
// a block, and everything that translation had taken is TCG's pool and code
// buffer, which closing frees whole; the half-made block is on no page's
// list yet. (Valgrind finds no error and no leak in either step.)
UnicornCpu::~UnicornCpu() {
    if (!engine_) return;
    forgetTranslations();
    uc_close(engine_);
}

// Unicorn 2.0.1 keeps a bitmap for each page that code ran from and was
// then written to, and closing does not free it; dropping the translations
// of the address space does. Unicorn takes the range's start through the
// processor's paging, so paging goes off first, as the run began. (A flush
// of all translations would free them too, but resets the whole 1 GB code
// buffer: 250 ms.)
void UnicornCpu::forgetTranslations() {
    constexpr uint64_t RealModeReach = 0x110000;  // 1 MiB + 64 KiB
    uc_reg_write(engine_, UC_X86_REG_CR0, &cr0AtStart_);
    uc_ctl(engine_, UC_CTL_WRITE(UC_CTL_TB_REMOVE_CACHE, 2), uint64_t{0}, RealModeReach);
}

void UnicornCpu::check(uc_err error, const char* what) const {
    if (error != UC_ERR_OK) throw std::runtime_error(std::string("Unicorn ") + what + ": " + uc_strerror(error));
}

void UnicornCpu::map(uint32_t address, void* memory, std::size_t bytes) {
    check(uc_mem_map_ptr(engine_, address, bytes, UC_PROT_ALL, memory), "uc_mem_map_ptr");
}

void UnicornCpu::mapReadOnly(uint32_t address, void* memory, std::size_t bytes) {
    check(uc_mem_map_ptr(engine_, address, bytes, UC_PROT_READ | UC_PROT_EXEC, memory), "uc_mem_map_ptr");
}

namespace {

uint64_t FloatingBusRead(uc_engine*, uint64_t, unsigned size, void*) {
    return size >= 8 ? ~uint64_t{0} : (uint64_t{1} << (size * 8)) - 1;
}

void LostWrite(uc_engine*, uint64_t, unsigned, uint64_t, void*) {}

}  // namespace

void UnicornCpu::mapUnanswered(uint32_t address, std::size_t bytes) {
    check(uc_mmio_map(engine_, address, bytes, &FloatingBusRead, nullptr, &LostWrite, nullptr), "uc_mmio_map");
}

// Hooks call these from inside a run: an abort in them is not landed.
uint32_t UnicornCpu::read(uc_x86_reg reg) const {
    UnicornAbortLanding none(nullptr);
    uint32_t value = 0;  // 16-bit registers fill the low half only
    check(uc_reg_read(engine_, reg, &value), "uc_reg_read");
    return value;
}

void UnicornCpu::write(uc_x86_reg reg, uint32_t value) {
    UnicornAbortLanding none(nullptr);
    check(uc_reg_write(engine_, reg, &value), "uc_reg_write");
}

void UnicornCpu::read(std::span<const uc_x86_reg> regs, std::span<uint32_t> values) const {
    if (regs.size() > MaxBatch || values.size() < regs.size()) throw std::logic_error("uc_reg_read_batch: too many");
    UnicornAbortLanding none(nullptr);
    std::array<int, MaxBatch> ids;
    std::array<void*, MaxBatch> places;
    for (std::size_t i = 0; i < regs.size(); ++i) {
        ids[i] = regs[i];
        values[i] = 0;  // 16-bit registers fill the low half only
        places[i] = &values[i];
    }
    check(uc_reg_read_batch(engine_, ids.data(), places.data(), static_cast<int>(regs.size())), "uc_reg_read_batch");
}

void UnicornCpu::readBatch(int* ids, void* const* places, int count) const {
    UnicornAbortLanding none(nullptr);
    check(uc_reg_read_batch(engine_, ids, const_cast<void**>(places), count), "uc_reg_read_batch");
}

void UnicornCpu::write(std::span<const uc_x86_reg> regs, std::span<const uint32_t> values) {
    if (regs.size() > MaxBatch || values.size() < regs.size()) throw std::logic_error("uc_reg_write_batch: too many");
    UnicornAbortLanding none(nullptr);
    std::array<int, MaxBatch> ids;
    std::array<void*, MaxBatch> places;
    std::array<uint32_t, MaxBatch> copies;
    for (std::size_t i = 0; i < regs.size(); ++i) {
        ids[i] = regs[i];
        copies[i] = values[i];
        places[i] = &copies[i];
    }
    check(uc_reg_write_batch(engine_, ids.data(), places.data(), static_cast<int>(regs.size())), "uc_reg_write_batch");
}

void UnicornCpu::retranslate(uint64_t begin, uint64_t end) {
    UnicornAbortLanding none(nullptr);
    uc_ctl(engine_, UC_CTL_WRITE(UC_CTL_TB_REMOVE_CACHE, 2), begin, end);
}

void UnicornCpu::flushTranslations() {
    UnicornAbortLanding none(nullptr);
    uc_ctl(engine_, UC_CTL_WRITE(UC_CTL_TB_FLUSH, 0));
    TranslationsFlushed();
}

void UnicornCpu::stop() {
    UnicornAbortLanding none(nullptr);
    uc_emu_stop(engine_);
}

void UnicornCpu::addHook(int type, void* callback, void* data) {
    uc_hook hook;
    check(uc_hook_add(engine_, &hook, type, callback, data, 1, 0), "uc_hook_add");
}

uc_hook UnicornCpu::addHook(int type, void* callback, void* data, uint64_t begin, uint64_t end) {
    UnicornAbortLanding none(nullptr);
    uc_hook hook;
    check(uc_hook_add(engine_, &hook, type, callback, data, begin, end), "uc_hook_add");
    return hook;
}

void UnicornCpu::removeHook(uc_hook hook) {
    UnicornAbortLanding none(nullptr);
    check(uc_hook_del(engine_, hook), "uc_hook_del");
}

void UnicornCpu::setExits(std::span<const uint64_t> exits) {
    check(uc_ctl_set_exits(engine_, const_cast<uint64_t*>(exits.data()), exits.size()), "uc_ctl_set_exits");
}

void UnicornCpu::addInstructionHook(uc_x86_insn instruction, void* callback, void* data) {
    uc_hook hook;
    check(uc_hook_add(engine_, &hook, UC_HOOK_INSN, callback, data, 1, 0, instruction), "uc_hook_add");
}

// uc_emu_start takes the linear address of the first instruction and sets
// IP from it and the current CS.
uc_err UnicornCpu::run() {
    const uint64_t start = (uint64_t{read(UC_X86_REG_CS)} << 4) + read(UC_X86_REG_IP);
    std::jmp_buf landing;
    UnicornAbortLanding landHere(&landing);
    if (setjmp(landing) != 0) {
        aborted_ = true;
        abortText_ = TakeUnicornText();
        return UC_ERR_INSN_INVALID;
    }
    return uc_emu_start(engine_, start, NoEndAddress, 0, 0);
}

}  // namespace dos
