// build/demo speaks under the name it is run by: installed as pcdemo, its
// help, version and messages say pcdemo.
#include <gtest/gtest.h>

#include <filesystem>

#include "program_run.h"

namespace {

using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchFolder;

// Runs the demo through a symbolic link called pcdemo in a scratch folder, so the name it is
// started by differs from its file's. Each case gives the arguments and what must come back. Help
// and version end with status 0 and text on standard output, refused arguments with status 2 and
// one line on standard error.
struct NameCase {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // the start of standard output
    std::string err;
};

class DemoUnderItsInstalledName : public ::testing::TestWithParam<NameCase> {};

TEST_P(DemoUnderItsInstalledName, SaysThatName) {
    ScratchFolder folder;
    const std::string pcdemo = folder / "pcdemo";
    std::filesystem::create_symlink(DEMO_PATH, pcdemo);
    const ProgramRun run = RunProgram(pcdemo, GetParam().arguments, folder);
    EXPECT_EQ(run.status, GetParam().status);
    // Only the expected length is compared, so a case can give just the start of a long help text.
    EXPECT_EQ(run.out.substr(0, GetParam().out.size()), GetParam().out);
    EXPECT_EQ(run.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DemoUnderItsInstalledName,
    ::testing::Values(NameCase{{"--help"}, 0, "Usage: pcdemo [OPTION]\nRun the PC demonstration", ""},
                      NameCase{{"-h"}, 0, "Usage: pcdemo [OPTION]\n", ""},
                      NameCase{{"--version"}, 0, "pcdemo (pcdemo) " PCDEMO_VERSION "\n", ""},
                      NameCase{{"--fast"}, 2, "", "pcdemo: unknown option '--fast' (see pcdemo --help)\n"},
                      NameCase{{"x"}, 2, "", "pcdemo: takes no operand ('x'; see pcdemo --help)\n"}));

}  // namespace
