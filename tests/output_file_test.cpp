// Output files: what a name stands for, and a file that appears complete
// or not at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "outputs/file/output_file.h"
#include "outputs/file/output_stream.h"
#include "program_run.h"

namespace {

using testing_support::FileBytes;
using testing_support::ScratchFolder;
using tools::OutputFile;
using tools::OutputTarget;

std::unique_ptr<OutputFile> Create(const std::string& path) {
    auto created = OutputFile::create(path);
    if (auto* reason = std::get_if<std::string>(&created)) ADD_FAILURE() << *reason;
    return created.index() == 0 ? std::move(std::get<0>(created)) : nullptr;
}

OutputTarget Target(const std::string& path) {
    auto found = tools::FindOutputTarget(path);
    if (auto* reason = std::get_if<std::string>(&found)) ADD_FAILURE() << *reason;
    return found.index() == 0 ? std::get<0>(found) : OutputTarget{};
}

TEST(OutputFile, AppearsOnlyWhenCommitted) {
    ScratchFolder folder;
    auto file = Create(folder / "out.txt");
    ASSERT_TRUE(file);
    std::fputs("complete", file->stream());
    ASSERT_EQ(folder.names().size(), 1u);  // the temporary
    EXPECT_NE(folder.names()[0], "out.txt");
    EXPECT_EQ(file->commit(), "");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(FileBytes(folder / "out.txt"), "complete");
}

TEST(OutputFile, DroppedUncommittedLeavesNothingAndTheOldFileAsItWas) {
    ScratchFolder folder;
    std::ofstream(folder / "out.txt") << "old";
    {
        auto file = Create(folder / "out.txt");
        ASSERT_TRUE(file);
        std::fputs("half", file->stream());
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(FileBytes(folder / "out.txt"), "old");
}

TEST(OutputFile, ANewFileGetsTheUsualPermissions) {
    ScratchFolder folder;
    const mode_t mask = ::umask(022);
    auto file = Create(folder / "new.txt");
    ::umask(mask);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->commit(), "");
    EXPECT_EQ(std::filesystem::status(folder / "new.txt").permissions(), std::filesystem::perms(0644));
}

TEST(OutputFile, TheTemporaryOfTheLongestNameFits) {
    ScratchFolder folder;
    const std::string name(255, 'n');
    auto file = Create(folder / name);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->commit(), "");
    EXPECT_EQ(folder.names(), std::vector<std::string>{name});
}

TEST(OutputFile, AStreamKeepsTheReasonOfAFailedWrite) {
    auto file = Create("/dev/full");
    ASSERT_TRUE(file);
    tools::OutputFileStream stream(*file);
    stream << std::string(100000, 'x');
    stream.flush();
    EXPECT_FALSE(stream.good());
    EXPECT_EQ(stream.error(), "No space left on device");
}

TEST(OutputTarget, LinksAreFollowedToWhatTheyNameEvenIfItIsNotThereYet) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_symlink("sub/second", folder / "first");
    std::filesystem::create_symlink("../made", folder / "sub/second");
    const OutputTarget target = Target(folder / "first");
    EXPECT_EQ(target.kind, OutputTarget::Kind::NewFile);
    EXPECT_EQ(target.name, "made");
    EXPECT_TRUE(tools::SameFile(target, Target(folder / "made")));
    EXPECT_FALSE(tools::SameFile(target, Target(folder / "other")));
}

TEST(OutputTarget, DevicesAreWrittenInPlaceAndNeverCountAsShared) {
    const OutputTarget null = Target("/dev/null");
    EXPECT_EQ(null.kind, OutputTarget::Kind::InPlace);
    EXPECT_FALSE(tools::SameFile(null, Target("/dev/null")));
}

struct Unusable {
    std::string name;
    std::string path;  // within the scratch folder
    std::string reason;
};

void PrintTo(const Unusable& row, std::ostream* out) { *out << row.name; }

class OutputTargetRefuses : public ::testing::TestWithParam<Unusable> {};

TEST_P(OutputTargetRefuses, WithTheReason) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "folder");
    std::ofstream(folder / "file") << "x";
    std::filesystem::create_symlink("loop", folder / "loop");
    auto found = tools::FindOutputTarget(folder / GetParam().path);
    ASSERT_TRUE(std::holds_alternative<std::string>(found));
    EXPECT_EQ(std::get<std::string>(found), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Rows, OutputTargetRefuses,
                         ::testing::Values(Unusable{"AFolder", "folder", "it is a folder"},
                                           Unusable{"UnderAMissingFolder", "missing/x", "No such file or directory"},
                                           Unusable{"UnderAFile", "file/x", "Not a directory"},
                                           Unusable{"ALinkToItself", "loop", "Too many levels of symbolic links"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
