// The module's place is the running program's own folder, read from
// /proc/self/exe, or, for an installed program, the library folder that
// its install gave the module (PCDEMO_LIVE_MODULE_INSTALLED, relative to
// the program's folder): neither the current folder nor the environment
// can choose which code is loaded. /proc/self/exe names the program as it
// was run, so a hard link to it in another folder looks in that folder:
// whatever the folder, the module must pass the same checks.
//
// The folder and the module are opened and checked (module_trust.h), and
// the module is loaded through the file that was checked
// (/proc/self/fd/N): a refused module's constructors never run. Its table
// is checked whole before any of its functions is called.
#include "outputs/live/live_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "outputs/live/module_trust.h"
#include "platform/sim/file_descriptor.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

using Descriptor = sim::FileDescriptor;

struct Loaded {
    const LiveInterface* table = nullptr;
    std::string failure;
};

Loaded Failed(std::string why) { return {nullptr, std::move(why)}; }

// The name of the first function the table lacks, or "".
std::string MissingFunction(const LiveInterface& table) {
    const std::pair<const char*, bool> functions[] = {
        {"open_sound", table.open_sound != nullptr},     {"start_sound", table.start_sound != nullptr},
        {"close_sound", table.close_sound != nullptr},   {"open_window", table.open_window != nullptr},
        {"show_picture", table.show_picture != nullptr}, {"wait_dismissed", table.wait_dismissed != nullptr},
        {"close_window", table.close_window != nullptr},
    };
    for (const auto& [name, present] : functions) {
        if (!present) return name;
    }
    return "";
}

// The version comes first: a table of another version may be laid out
// otherwise.
Loaded CheckedTable(void* module, const std::string& path) {
    using Entry = const LiveInterface* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "pcdemo_live_interface"));
    if (!entry) return Failed(path + " has no pcdemo_live_interface");
    const LiveInterface* table = entry();
    if (!table || table->version != LiveInterfaceVersion) return Failed(path + " is of another version");
    if (const std::string missing = MissingFunction(*table); !missing.empty()) {
        return Failed(path + " has no " + missing + " in its table");
    }
    return {table, ""};
}

// The loader's message, naming the module by its path, not by the
// descriptor it was loaded through.
std::string LoadFailure(const std::string& opened, const std::string& path) {
    const char* error = ::dlerror();
    std::string message = error ? error : "the loader gave no reason";
    for (std::size_t at = message.find(opened); at != std::string::npos; at = message.find(opened, at + path.size())) {
        message.replace(at, opened.size(), path);
    }
    return message;
}

// The module of folderPath, loaded or refused; nullopt when it is not there.
std::optional<Loaded> LoadFrom(const fs::path& folderPath) {
    const std::string path = (folderPath / PCDEMO_LIVE_MODULE).string();
    const Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        return Failed(path + ": " + std::strerror(errno));
    }
    // Never through a symbolic link; a FIFO does not hold the open up.
    const Descriptor file(::openat(folder.get(), PCDEMO_LIVE_MODULE, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        if (errno == ELOOP) return Failed("refused " + path + ": it is a symbolic link");
        return Failed(path + ": " + std::strerror(errno));
    }
    if (const std::string why = DistrustOf(folder.get(), file.get()); !why.empty()) {
        return Failed("refused " + path + ": " + why);
    }
    const std::string opened = "/proc/self/fd/" + std::to_string(file.get());
    void* module = ::dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return Failed(LoadFailure(opened, path));
    Loaded loaded = CheckedTable(module, path);
    if (!loaded.table) ::dlclose(module);
    return loaded;
}

Loaded Load() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return Failed("cannot find the program's folder: " + error.message());
    const fs::path beside = program.parent_path();
    if (auto loaded = LoadFrom(beside)) return *loaded;
    const fs::path installed = (beside / PCDEMO_LIVE_MODULE_INSTALLED).lexically_normal();
    if (auto loaded = LoadFrom(installed)) return *loaded;
    return Failed(std::string("no ") + PCDEMO_LIVE_MODULE + " in " + beside.string() + " or " + installed.string());
}

}  // namespace

const LiveInterface* LoadLiveModule(std::string& reason) {
    static const Loaded loaded = Load();
    if (!loaded.table) reason = loaded.failure;
    return loaded.table;
}

}  // namespace tools
