// Unicorn's x86 in 16-bit real mode, owned: the engine, its registers and
// its hooks. Every Unicorn call of the project goes through here.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include <unicorn/unicorn.h>

namespace dos {

class UnicornCpu {
public:
    UnicornCpu();
    ~UnicornCpu();
    UnicornCpu(const UnicornCpu&) = delete;
    UnicornCpu& operator=(const UnicornCpu&) = delete;

    // Makes host memory the PC's at a linear address; both 4 KiB aligned.
    void map(uint32_t address, void* memory, std::size_t bytes);
    // The same for memory the processor reads and runs but cannot write.
    void mapReadOnly(uint32_t address, void* memory, std::size_t bytes);
    // Addresses where nothing answers on the PC's bus: a read finds every
    // bit set, a write is lost. 4 KiB aligned.
    void mapUnanswered(uint32_t address, std::size_t bytes);

    uint32_t read(uc_x86_reg reg) const;
    void write(uc_x86_reg reg, uint32_t value);
    // Several registers in one call: values[i] is regs[i].
    void read(std::span<const uc_x86_reg> regs, std::span<uint32_t> values) const;
    void write(std::span<const uc_x86_reg> regs, std::span<const uint32_t> values);

    // The registers of `ids` into `places` (each a uint32_t, cleared first
    // by the caller): RegisterBatch's one call.
    void readBatch(int* ids, void* const* places, int count) const;

    void addHook(int type, void* callback, void* data);
    // A hook for the linear addresses [begin, end] only; Unicorn decides
    // which code calls it as it translates, so retranslate what it covers.
    uc_hook addHook(int type, void* callback, void* data, uint64_t begin, uint64_t end);
    void removeHook(uc_hook hook);
    void addInstructionHook(uc_x86_insn instruction, void* callback, void* data);

    // Runs from the current CS:IP until a hook stops it or the program
    // faults; returns Unicorn's verdict. (A run of a counted number of
    // instructions would leave Unicorn's counting hook on every instruction
    // translated after it: the processor steps with hooks of its own.)
    uc_err run();
    void stop();
    // Linear addresses Unicorn translates nothing from: a run stops, with
    // UC_ERR_OK, as it comes to run code there. (What was translated before
    // runs through them: retranslate it.)
    void setExits(std::span<const uint64_t> exits);
    // Drops what Unicorn has translated of the linear range [begin, end),
    // so that the next run translates it anew.
    void retranslate(uint64_t begin, uint64_t end);
    // Drops every translation and gives their room back; never from a hook.
    void flushTranslations();
    // Unicorn 2.0.1 gives up on some invalid instructions as it translates
    // them (tcg fatal error) instead of reporting them (cpu/unicorn_escapes.h):
    // run() then returns UC_ERR_INSN_INVALID with this set, and the engine
    // is not run again.
    bool aborted() const { return aborted_; }
    // What Unicorn wrote as it gave up, for a closer look.
    const std::string& abortText() const { return abortText_; }

private:
    void check(uc_err error, const char* what) const;
    void forgetTranslations();

    uc_engine* engine_ = nullptr;
    uint32_t cr0AtStart_ = 0;
    bool aborted_ = false;
    std::string abortText_;
};

// A set of registers read together again and again (at every interrupt):
// the lists Unicorn takes are made once.
template <std::size_t N>
class RegisterBatch {
public:
    explicit RegisterBatch(const std::array<uc_x86_reg, N>& regs) {
        for (std::size_t i = 0; i < N; ++i) {
            ids_[i] = regs[i];
            places_[i] = &values_[i];
        }
    }
    RegisterBatch(const RegisterBatch&) = delete;
    RegisterBatch& operator=(const RegisterBatch&) = delete;

    const std::array<uint32_t, N>& read(const UnicornCpu& cpu) {
        values_.fill(0);  // 16-bit registers fill the low half only
        cpu.readBatch(ids_.data(), places_.data(), static_cast<int>(N));
        return values_;
    }

private:
    std::array<int, N> ids_{};
    std::array<void*, N> places_{};
    std::array<uint32_t, N> values_{};
};

}  // namespace dos
