// Whether the code in a file may run in this program: what sudo asks of its
// plugins, and OpenSSH of the files it trusts, asked of the folder as well.
// The checks are made on files already open, so that the file checked is
// the file then loaded, whatever is renamed meanwhile.
#pragma once

#include <string>

namespace tools {

// "" when the module (open as module, in the folder open as folder) may be
// loaded: each belongs to root or to the user running the program, and no
// one else may write to it (not others, and its group only when the owner
// is the group's one member); the module is a regular file. Else why not,
// as "it is writable by others".
std::string DistrustOf(int folder, int module);

}  // namespace tools
