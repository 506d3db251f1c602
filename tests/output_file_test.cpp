// Output files: what a name stands for, and a file that appears complete
// or not at all.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

// Runs the output file code against real files in a ScratchFolder and against device nodes under
// /dev. The first tests follow a file from create, through writes to its stream, to commit or
// destruction, then look at the folder's names and bytes. The later ones resolve a path to an
// OutputTarget and use SameFile to ask whether two paths reach one file. Create and Target turn an
// error string into a test failure, while the parameterized tests call FindOutputTarget directly,
// as there the error string can be the expected result.
constexpr uid_t Root = 0;
constexpr uid_t Nobody = 65534;

// Returns null after recording the reason as a failure, so callers check the pointer with
// ASSERT_TRUE before they use it.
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
    // An ASSERT, since the next line indexes names()[0], which an empty folder would not have.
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
        // The inner block destroys the uncommitted file before the folder is inspected; its
        // temporary has to be gone by then.
        auto file = Create(folder / "out.txt");
        ASSERT_TRUE(file);
        std::fputs("half", file->stream());
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(FileBytes(folder / "out.txt"), "old");
}

TEST(OutputFile, ANewFileGetsTheUsualPermissions) {
    ScratchFolder folder;
    // The umask belongs to the whole process, so it is put back before an assertion can leave the
    // test. The expected mode follows the mask at the time of create: 0666 without 022 is 0644.
    const mode_t mask = ::umask(022);
    auto file = Create(folder / "new.txt");
    ::umask(mask);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->commit(), "");
    EXPECT_EQ(std::filesystem::status(folder / "new.txt").permissions(), std::filesystem::perms(0644));
}

TEST(OutputFile, TheTemporaryOfTheLongestNameFits) {
    ScratchFolder folder;
    // 255 bytes is the usual limit of a file name on Linux, so a temporary named by adding to the
    // full name would be too long.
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
    // /dev/full can be opened but fails writes with ENOSPC. The failure shows once buffered bytes
    // really go out, hence the long text and the flush.
    stream << std::string(100000, 'x');
    stream.flush();
    EXPECT_FALSE(stream.good());
    EXPECT_EQ(stream.error(), "No space left on device");
}

TEST(OutputTarget, LinksAreFollowedToWhatTheyNameEvenIfItIsNotThereYet) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "sub");
    // Link text is read from the folder that holds the link: first leads to sub/second, whose
    // ../made is made in the scratch folder. Read from the scratch folder itself, ../made would
    // land one level too high.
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
    // Even one device path given twice is not the same file here, so two outputs may both go to
    // /dev/null.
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

// A missing last name would be a new file, but a missing folder on the way is an error. The last
// three reasons are the system's texts for ENOENT, ENOTDIR and ELOOP.
INSTANTIATE_TEST_SUITE_P(Rows, OutputTargetRefuses,
                         ::testing::Values(Unusable{"AFolder", "folder", "it is a folder"},
                                           Unusable{"UnderAMissingFolder", "missing/x", "No such file or directory"},
                                           Unusable{"UnderAFile", "file/x", "Not a directory"},
                                           Unusable{"ALinkToItself", "loop", "Too many levels of symbolic links"}),
                         [](const auto& info) { return info.param.name; });

// A link in a folder: whether fs.protected_symlinks=1 would follow it.
struct SharedLink {
    std::string name;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    std::string linkText;  // from within the folder
    bool followed;
};

void PrintTo(const SharedLink& row, std::ostream* out) { *out << row.name; }

class OutputTargetLinks : public ::testing::TestWithParam<SharedLink> {};

// The link under test is the second on the way: every link is checked,
// not only the name given.
TEST_P(OutputTargetLinks, AreFollowedOnlyWhereTheKernelWouldFollowThem) {
    if (::geteuid() != Root) GTEST_SKIP() << "giving a link to another user needs root";
    const SharedLink& row = GetParam();
    ScratchFolder folder;
    std::ofstream(folder / "target") << "kept";
    std::filesystem::create_directory(folder / "shared");
    ASSERT_EQ(::chown((folder / "shared").c_str(), row.folderOwner, row.folderOwner), 0);
    // chmod sets the mode exactly, whereas a mode given when the folder is made would lose the
    // umask's bits.
    ASSERT_EQ(::chmod((folder / "shared").c_str(), row.folderMode), 0);
    std::filesystem::create_symlink(row.linkText, folder / "shared/link");
    // lchown changes the link itself; chown would follow it and give away the target, which in one
    // row is /dev/null.
    ASSERT_EQ(::lchown((folder / "shared/link").c_str(), row.linkOwner, row.linkOwner), 0);
    std::filesystem::create_symlink("shared/link", folder / "start");

    auto found = tools::FindOutputTarget(folder / "start");
    if (!row.followed) {
        ASSERT_TRUE(std::holds_alternative<std::string>(found));
        EXPECT_EQ(std::get<std::string>(found),
                  "another user's symbolic link in a folder with the sticky bit is not followed");
    } else {
        // The message is evaluated only when the assertion fails, and found then holds the string,
        // so this get does not throw.
        ASSERT_TRUE(std::holds_alternative<OutputTarget>(found)) << std::get<std::string>(found);
        EXPECT_TRUE(tools::SameFile(std::get<OutputTarget>(found), Target(folder / "target")));
    }
}

// A link is refused when three things meet: the folder has the sticky bit, everyone may write to
// it, and the link's owner is neither the running user nor the folder's owner. The first two rows
// meet all three, whatever the link leads to. The others lack one: 01755 has no write bit for
// others, 0777 has no sticky bit, and the two middle rows have a matching owner.
INSTANTIATE_TEST_SUITE_P(
    Rows, OutputTargetLinks,
    ::testing::Values(SharedLink{"AnotherUsersInAStickyFolderOpenToAll", 01777, Root, Nobody, "../target", false},
                      SharedLink{"AnotherUsersToADevice", 01777, Root, Nobody, "/dev/null", false},
                      SharedLink{"TheUsersOwn", 01777, Nobody, Root, "../target", true},
                      SharedLink{"TheFolderOwners", 01777, Nobody, Nobody, "../target", true},
                      SharedLink{"InAStickyFolderOnlyItsOwnerWrites", 01755, Root, Nobody, "../target", true},
                      SharedLink{"InAFolderOpenToAllWithoutTheStickyBit", 0777, Root, Nobody, "../target", true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
