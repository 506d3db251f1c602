// The module's path is the running program's own folder, read from
// /proc/self/exe, or, for an installed program, the library folder that
// its install gave the module (PCDEMO_LIVE_MODULE_INSTALLED, relative to
// the program's folder): neither the current folder nor the environment
// can choose which code is loaded.
#include "outputs/live/live_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace tools {

namespace {

struct Loaded {
    const LiveInterface* table = nullptr;
    std::string failure;
};

Loaded Load() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {nullptr, "cannot find the program's folder: " + error.message()};
    std::string path = (program.parent_path() / PCDEMO_LIVE_MODULE).string();
    if (!std::filesystem::exists(path, error)) {
        path = (program.parent_path() / PCDEMO_LIVE_MODULE_INSTALLED / PCDEMO_LIVE_MODULE).lexically_normal().string();
    }
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return {nullptr, ::dlerror()};
    using Entry = const LiveInterface* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "pcdemo_live_interface"));
    if (!entry) return {nullptr, path + " has no pcdemo_live_interface"};
    const LiveInterface* table = entry();
    if (!table || table->version != LiveInterfaceVersion) return {nullptr, path + " is of another version"};
    return {table, ""};
}

}  // namespace

const LiveInterface* LoadLiveModule(std::string& reason) {
    static const Loaded loaded = Load();
    if (!loaded.table) reason = loaded.failure;
    return loaded.table;
}

}  // namespace tools

