// Which live module a real-time run loads: only one that no one but root
// or the user running could have written, in a folder just as safe, as a
// regular file, with a whole table; and its SDL2 from SDL2's own folder,
// whatever LD_LIBRARY_PATH says. Each case copies pcsim into a folder of
// its own beside a module, and runs a DOS program that ends at once (int
// 20h), in real time, with no display. A refused module costs the run its
// window and sound, and nothing else: the status stays 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::FileBytes;
using testing_support::ScratchFolder;

enum class Module { Built, Fake };

struct ModuleCase {
    std::string name;
    Module module;
    // What the case does to the folder that holds pcsim and pcdemo_live.so.
    std::function<void(const fs::path& folder)> arrange;
    bool needsRoot;      // to give a file to another user or group
    std::string reason;  // why the module is refused, {module} for its path; "" when it is loaded
    bool codeRuns;       // whether the module's constructor runs
    bool fakeSdlOnLibraryPath = false;
};

void PrintTo(const ModuleCase& moduleCase, std::ostream* out) { *out << moduleCase.name; }

constexpr uid_t AnotherUser = 65534;   // nobody
constexpr gid_t ASharedGroup = 65534;  // nogroup: nobody's too
const std::string CodeMark = "module_code_ran";

void AddMode(const fs::path& path, fs::perms mode) { fs::permissions(path, mode, fs::perm_options::add); }

// A real-time run without a window, as a user asks for it: the module is
// still loaded for the live sound, and says nothing where the machine has a
// sound device (or why there is none).
const std::string Loaded = R"((pcsim: no sound \([^\n]+\)\n)?)";

std::string Replaced(std::string text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

class LiveModuleTrust : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(LiveModuleTrust, TheRunGoesOnWithTheModuleOrSaysWhyItIsRefused) {
    const ModuleCase& moduleCase = GetParam();
    if (moduleCase.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    ScratchFolder scratch;
    const fs::path folder = scratch.path() / "bin";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(0755));  // whatever the umask
    fs::copy_file(PCSIM_PATH, folder / "pcsim");
    const fs::path module = folder / "pcdemo_live.so";
    fs::copy_file(moduleCase.module == Module::Built ? LIVE_MODULE_PATH : FAKE_MODULE_PATH, module);
    fs::permissions(module, fs::perms(0755));
    moduleCase.arrange(folder);
    ChildProcess::Environment environment;
    if (moduleCase.fakeSdlOnLibraryPath) {
        fs::copy_file(FAKE_MODULE_PATH, folder / "libSDL2-2.0.so.0");
        environment["LD_LIBRARY_PATH"] = folder.string();
    }
    std::ofstream(scratch / "quit.com", std::ios::binary) << "\xCD\x20";

    ChildProcess run({folder / "pcsim", "--no-window", scratch / "quit.com"}, environment, scratch / "run.out",
                     scratch / "run.err");
    EXPECT_EQ(run.wait(30s), 0);
    const std::string said = FileBytes(scratch / "run.err");
    if (moduleCase.reason.empty()) {
        EXPECT_TRUE(std::regex_match(said, std::regex(Loaded))) << said;
    } else {
        const std::string reason = Replaced(moduleCase.reason, "{module}", module.string());
        EXPECT_EQ(said, "pcsim: no sound (" + reason + ")\n");
    }
    EXPECT_EQ(fs::exists(folder / CodeMark), moduleCase.codeRuns);
}

const auto AsBuilt = [](const fs::path&) {};

INSTANTIATE_TEST_SUITE_P(
    Modules, LiveModuleTrust,
    ::testing::Values(
        ModuleCase{"TheBuiltOne", Module::Built, AsBuilt, false, "", false},
        ModuleCase{"WritableByOthers", Module::Built,
                   [](const fs::path& folder) { AddMode(folder / "pcdemo_live.so", fs::perms::others_write); },
                   false, "refused {module}: it is writable by others", false},
        ModuleCase{"WritableByASharedGroup", Module::Built,
                   [](const fs::path& folder) {
                       ASSERT_EQ(::chown((folder / "pcdemo_live.so").c_str(), -1, ASharedGroup), 0);
                       AddMode(folder / "pcdemo_live.so", fs::perms::group_write);
                   },
                   true, "refused {module}: it is writable by group 65534, which is not its owner's alone", false},
        ModuleCase{"InAFolderWritableByOthers", Module::Built,
                   [](const fs::path& folder) { fs::permissions(folder, fs::perms(01777)); }, false,
                   "refused {module}: its folder is writable by others", false},
        ModuleCase{"OfAnotherUser", Module::Built,
                   [](const fs::path& folder) {
                       ASSERT_EQ(::chown((folder / "pcdemo_live.so").c_str(), AnotherUser, -1), 0);
                   },
                   true, "refused {module}: it belongs to user 65534, neither root nor the user running", false},
        ModuleCase{"ASymbolicLink", Module::Built,
                   [](const fs::path& folder) {
                       fs::rename(folder / "pcdemo_live.so", folder / "elsewhere.so");
                       fs::create_symlink("elsewhere.so", folder / "pcdemo_live.so");
                   },
                   false, "refused {module}: it is a symbolic link", false},
        // The fake's constructor runs once it is loaded (the next case):
        // refused, nothing of it runs.
        ModuleCase{"RefusedBeforeAnyOfItsCodeRuns", Module::Fake,
                   [](const fs::path& folder) { AddMode(folder / "pcdemo_live.so", fs::perms::others_write); },
                   false, "refused {module}: it is writable by others", false},
        ModuleCase{"WithoutFunctionsInItsTable", Module::Fake, AsBuilt, false,
                   "{module} has no open_sound in its table", true},
        ModuleCase{"WithAFakeSdl2OnLdLibraryPath", Module::Built, AsBuilt, false, "", false, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
