// Standard input is read from its own descriptor, not reopened by name:
// a pipe, a file, a terminal or a socket alike, from where it stands.
#include "programs/program_file.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "platform/sim/run_stop.h"

namespace pcsim {

namespace {

// At most limit + 1 bytes, so that a larger program shows; waits only in
// the poll, which a stop request (a signal) ends at once.
std::variant<std::vector<uint8_t>, std::string> ReadStandardInput(std::size_t limit) {
    std::vector<uint8_t> bytes(limit + 1);
    std::size_t read = 0;
    while (read < bytes.size()) {
        if (!sim::WaitUntilReadable(STDIN_FILENO)) return std::string(std::strerror(EINTR));
        const ssize_t got = ::read(STDIN_FILENO, bytes.data() + read, bytes.size() - read);
        if (got == 0) break;
        if (got > 0) read += static_cast<std::size_t>(got);
        if (got < 0 && errno != EAGAIN && errno != EINTR) return std::string(std::strerror(errno));
    }
    bytes.resize(read);
    return bytes;
}

}  // namespace

std::string ProgramName(const std::string& path) {
    if (path == StandardInputName) return "standard input";
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::variant<dos::ProgramImage, dos::LoadError> LoadProgram(const std::string& path) {
    if (path != StandardInputName) return dos::LoadProgramFile(path);
    auto read = ReadStandardInput(dos::ProgramFileLimit);
    if (auto* reason = std::get_if<std::string>(&read)) {
        return dos::LoadError{"cannot read the program from standard input: " + *reason};
    }
    auto& bytes = std::get<std::vector<uint8_t>>(read);
    const bool exe = dos::IsExeFile(bytes);
    auto loaded = dos::LoadProgramImage(std::move(bytes), "standard input");
    // DOS's environment names it as a file: STDIN.COM or STDIN.EXE.
    if (auto* program = std::get_if<dos::ProgramImage>(&loaded)) program->dosPath = exe ? "C:\\STDIN.EXE" : "C:\\STDIN.COM";
    return loaded;
}

}  // namespace pcsim
