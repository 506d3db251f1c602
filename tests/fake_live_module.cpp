// A stand-in for pcdemo_live.so: a table of the right version without its
// functions, and a constructor that leaves a mark beside the program that
// loads it, so that a test sees whether any of its code ran. Named
// libSDL2-2.0.so.0, it stands in for SDL2 as well.
#include <filesystem>
#include <fstream>
#include <system_error>

#include "outputs/live/live_interface.h"

namespace {

__attribute__((constructor)) void LeaveMark() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) std::ofstream(program.parent_path() / "module_code_ran");
}

constexpr LiveInterface WithoutFunctions{LiveInterfaceVersion, nullptr, nullptr, nullptr,
                                         nullptr,              nullptr, nullptr, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LiveInterface* pcdemo_live_interface(void) {
    return &WithoutFunctions;
}
