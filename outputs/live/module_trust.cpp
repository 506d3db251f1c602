// A file that another user could have written is someone else's code: its
// owner's and root's files are trusted, and write access for anyone else
// is not. Write access for the file's group is harmless when the owner is
// the group's one member, as with a private group per user and a umask of
// 002; Debian's OpenSSH takes group-writable files on the same terms.
#include "outputs/live/module_trust.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace tools {

namespace {

constexpr std::size_t EntrySize = 16384;

struct User {
    std::string name;
    gid_t group;  // the primary one
};

std::optional<User> KnownUser(uid_t uid) {
    std::vector<char> buffer(EntrySize);
    struct passwd entry{};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    return User{entry.pw_name, entry.pw_gid};
}

// The names the group lists, if the group is known.
std::optional<std::vector<std::string>> ListedMembers(gid_t group) {
    std::vector<char> buffer(EntrySize);
    struct group entry{};
    struct group* found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    std::vector<std::string> names;
    for (char** name = entry.gr_mem; *name; ++name) names.emplace_back(*name);
    return names;
}

// True as well when the user list cannot be read to its end.
bool OthersHaveAsPrimary(gid_t group, uid_t owner) {
    std::vector<char> buffer(EntrySize);
    struct passwd entry{};
    struct passwd* found = nullptr;
    bool shared = false;
    int result = 0;
    ::setpwent();
    while (!shared && (result = ::getpwent_r(&entry, buffer.data(), buffer.size(), &found)) == 0 && found) {
        shared = entry.pw_gid == group && entry.pw_uid != owner;
    }
    ::endpwent();
    return shared || (result != 0 && result != ENOENT);
}

// Whether the owner is the group's one member: by their primary group or
// as the one name it lists, and no other user has it as primary group.
bool OwnersOwnGroup(uid_t owner, gid_t group) {
    const std::optional<User> user = KnownUser(owner);
    const std::optional<std::vector<std::string>> listed = ListedMembers(group);
    if (!user || !listed) return false;
    const bool listsOnlyTheOwner = listed->empty() || *listed == std::vector<std::string>{user->name};
    const bool ownerIsMember = user->group == group || !listed->empty();
    return listsOnlyTheOwner && ownerIsMember && !OthersHaveAsPrimary(group, owner);
}

// "" when what (described as "it" or "its folder") is beyond others' reach.
std::string DistrustOfOwnerAndMode(const struct stat& facts, const std::string& what) {
    if (facts.st_uid != 0 && facts.st_uid != ::geteuid()) {
        return what + " belongs to user " + std::to_string(facts.st_uid) + ", neither root nor the user running";
    }
    if (facts.st_mode & S_IWOTH) return what + " is writable by others";
    if ((facts.st_mode & S_IWGRP) && !OwnersOwnGroup(facts.st_uid, facts.st_gid)) {
        return what + " is writable by group " + std::to_string(facts.st_gid) + ", which is not its owner's alone";
    }
    return "";
}

}  // namespace

std::string DistrustOf(int folder, int module) {
    struct stat folderFacts{};
    struct stat moduleFacts{};
    if (::fstat(folder, &folderFacts) != 0 || ::fstat(module, &moduleFacts) != 0) {
        return std::string("cannot look at it: ") + std::strerror(errno);
    }
    if (!S_ISREG(moduleFacts.st_mode)) return "it is not a regular file";
    if (std::string why = DistrustOfOwnerAndMode(moduleFacts, "it"); !why.empty()) return why;
    return DistrustOfOwnerAndMode(folderFacts, "its folder");
}

}  // namespace tools
