// What a file name given for an output stands for, found before any work:
// symbolic links followed (never another user's in a shared folder with the
// sticky bit, such as /tmp), and the reasons it cannot be written found now
// rather than after a long run.
#pragma once

#include <string>
#include <sys/types.h>
#include <variant>

namespace tools {

struct OutputTarget {
    enum class Kind {
        NewFile,      // nothing there yet: made through a temporary file
        RegularFile,  // replaced through a temporary file, keeping its permissions
        InPlace,      // a device or a FIFO: opened and written, never replaced
    };
    Kind kind = Kind::NewFile;
    std::string path;    // the name after following symbolic links
    std::string folder;  // where path lies
    std::string name;    // path's last component
    mode_t type = 0;     // S_IFREG, S_IFCHR, ... (0 for a new file)
    mode_t permissions = 0;
    uid_t owner = 0;
    gid_t group = 0;
    // Which file this is: an existing file's device and inode, or for a new
    // name its folder's with the name.
    dev_t device = 0;
    ino_t inode = 0;
};

// The target of path, or the reason it cannot be written (one phrase, such
// as "Permission denied" or "it is a folder").
std::variant<OutputTarget, std::string> FindOutputTarget(const std::string& path);

// Whether writing both would make one spoil the other: the same file, not
// counting a character device (a terminal or /dev/null takes any number
// of streams).
bool SameFile(const OutputTarget& a, const OutputTarget& b);
// The same for a file already open, such as standard output.
bool SameFile(const OutputTarget& target, int descriptor);

}  // namespace tools
