// Links are followed one at a time, so that a link to a name that does not
// exist yet stands for that name, as the shell's > treats it, and so that
// each can be checked as the kernel checks the links it follows.
#include "outputs/file/output_target.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tools {

namespace {

// What a target that exists already is: its type, permissions, owner and identity.
void TakeFacts(const struct stat& facts, OutputTarget& target) {
    target.type = facts.st_mode & S_IFMT;
    target.permissions = facts.st_mode & 0777;
    target.owner = facts.st_uid;
    target.group = facts.st_gid;
    target.device = facts.st_dev;
    target.inode = facts.st_ino;
}

constexpr int MostLinksFollowed = 40;  // as the kernel's own limit

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::variant<std::string, int> ReadLink(const std::string& path) {
    std::vector<char> text(PATH_MAX);
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) == text.size()) return ENAMETOOLONG;
    return std::string(text.data(), static_cast<std::size_t>(length));
}

// In a folder with the sticky bit that everyone may write, a link is
// followed only when the user or the folder's owner owns it, root or not,
// as the kernel does under fs.protected_symlinks=1: otherwise another user
// could point a name the user is about to write at a file of the user's.
// The rule is applied here, whatever the machine's own setting, because
// the links are followed here and not by the kernel.
bool ProtectedLink(const std::string& link, const struct stat& facts) {
    const uid_t user = ::geteuid();
    if (facts.st_uid == user) return false;
    struct stat folder{};
    if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;  // (the link was just found in it)
    constexpr mode_t StickyAndOpen = S_ISVTX | S_IWOTH;
    return (folder.st_mode & StickyAndOpen) == StickyAndOpen && facts.st_uid != folder.st_uid;
}

// Why a name's links cannot be followed: one phrase.
struct NotFollowed {
    std::string reason;
};

NotFollowed Failed(int error) { return {std::strerror(error)}; }

// The name after following every link, checking each one.
std::variant<std::string, NotFollowed> FollowLinks(std::string path) {
    for (int followed = 0;; ++followed) {
        struct stat facts{};
        if (::lstat(path.c_str(), &facts) != 0) {
            if (errno == ENOENT) return path;
            return Failed(errno);
        }
        if (!S_ISLNK(facts.st_mode)) return path;
        if (followed == MostLinksFollowed) return Failed(ELOOP);
        if (ProtectedLink(path, facts)) {
            return NotFollowed{"another user's symbolic link in a folder with the sticky bit is not followed"};
        }
        const auto target = ReadLink(path);
        if (const int* error = std::get_if<int>(&target)) return Failed(*error);
        const std::string& text = std::get<std::string>(target);
        path = !text.empty() && text.front() == '/' ? text : FolderOf(path) + "/" + text;
    }
}

// Replacing a file means renaming over it, which a folder with the sticky
// bit allows only to the file's owner, the folder's owner and root.
bool StickyFolderForbidsReplacing(const struct stat& folder, const struct stat& file) {
    const uid_t user = ::geteuid();
    return (folder.st_mode & S_ISVTX) && user != 0 && file.st_uid != user && folder.st_uid != user;
}

std::variant<OutputTarget, std::string> Refuse(int error) { return std::string(std::strerror(error)); }

// A device or a FIFO is opened by the name given: that also covers the
// kernel's own links such as /dev/stderr to a pipe, which name no file.
std::optional<OutputTarget> WrittenInPlace(const std::string& given) {
    struct stat facts{};
    if (::stat(given.c_str(), &facts) != 0) return std::nullopt;
    if (!S_ISCHR(facts.st_mode) && !S_ISBLK(facts.st_mode) && !S_ISFIFO(facts.st_mode)) return std::nullopt;
    OutputTarget target;
    target.kind = OutputTarget::Kind::InPlace;
    target.path = given;
    target.folder = FolderOf(given);
    TakeFacts(facts, target);
    return target;
}

}  // namespace

std::variant<OutputTarget, std::string> FindOutputTarget(const std::string& given) {
    const auto followed = FollowLinks(given);  // first, so that no link to a device escapes the check
    if (const auto* refused = std::get_if<NotFollowed>(&followed)) return refused->reason;
    if (auto inPlace = WrittenInPlace(given)) {
        if (::faccessat(AT_FDCWD, given.c_str(), W_OK, AT_EACCESS) != 0) return Refuse(errno);
        return *inPlace;
    }
    OutputTarget target;
    target.path = std::get<std::string>(followed);
    target.folder = FolderOf(target.path);
    target.name = NameOf(target.path);

    struct stat folder{};
    if (::stat(target.folder.c_str(), &folder) != 0) return Refuse(errno);
    if (!S_ISDIR(folder.st_mode)) return Refuse(ENOTDIR);
    struct stat file{};
    if (::stat(target.path.c_str(), &file) != 0) {
        if (errno != ENOENT) return Refuse(errno);
        target.kind = OutputTarget::Kind::NewFile;
        target.device = folder.st_dev;
        target.inode = folder.st_ino;
        return target;
    }
    TakeFacts(file, target);
    if (S_ISDIR(file.st_mode)) return std::string("it is a folder");
    if (S_ISSOCK(file.st_mode)) return std::string("it is a socket");
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return Refuse(errno);
    if (!S_ISREG(file.st_mode)) {
        target.kind = OutputTarget::Kind::InPlace;  // (a device is normally found by the first look)
        return target;
    }
    if (StickyFolderForbidsReplacing(folder, file)) {
        return std::string("another user's file in a folder with the sticky bit cannot be replaced");
    }
    target.kind = OutputTarget::Kind::RegularFile;
    return target;
}

bool SameFile(const OutputTarget& a, const OutputTarget& b) {
    if (a.type == S_IFCHR || b.type == S_IFCHR) return false;
    const auto identity = [](const OutputTarget& t) { return t.kind == OutputTarget::Kind::NewFile ? t.name : ""; };
    return a.device == b.device && a.inode == b.inode && identity(a) == identity(b);
}

bool SameFile(const OutputTarget& target, int descriptor) {
    struct stat open{};
    if (target.kind == OutputTarget::Kind::NewFile || target.type == S_IFCHR) return false;
    return ::fstat(descriptor, &open) == 0 && open.st_dev == target.device && open.st_ino == target.inode;
}

}  // namespace tools
