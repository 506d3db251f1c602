// loope and loopne. Unicorn 2.0.1 translates them as QEMU 5 does: where CX
// runs out, the code leaves the block without storing which operation the
// flags are to be computed from, and the next block computes them from the
// operation before (garbage flags, TF among them once a run stops there).
// Unicorn stores it before every instruction that has a code hook, so each
// such instruction gets one, which does nothing, before its block first
// runs.
#include <algorithm>

#include "cpu/program_session.h"

namespace dos {

namespace {
// Each hook is looked at as every instruction is translated: a program
// with more such loops than this starts afresh with none.
constexpr std::size_t MaxFlagLoops = 64;
}  // namespace

// False if the block's loop instruction had no hook: it has one now, and
// the block runs again from its start, translated anew, not yet counted.
bool ProgramSession::flagLoopHooked(const TranslatedBlock& code, uint32_t linear) {
    const uint32_t loop = code.address + code.starts.back();
    const auto hooked = [loop](const auto& entry) { return entry.first == loop; };
    const bool has = std::any_of(flagLoops_.begin(), flagLoops_.end(), hooked);
    if (!has && flagLoops_.size() >= MaxFlagLoops) {
        for (const auto& entry : flagLoops_) cpu_.removeHook(entry.second);
        flagLoops_.clear();
        blocks_.flagLoopsUnhooked();
    }
    blocks_.flagLoopHooked(code.address);  // the block is looked at so no more
    if (has) return true;
    flagLoops_.emplace_back(loop, cpu_.addHook(UC_HOOK_CODE, reinterpret_cast<void*>(&OnFlagLoop), this, loop, loop));
    // Unicorn decides which code calls a hook as it translates.
    blocks_.translatedAgain();
    flush_ = true;
    restartAt(linear);
    return false;
}

}  // namespace dos
