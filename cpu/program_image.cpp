/*
 * Turns a file's bytes into a ProgramImage, telling .EXE from .COM by the bytes and not by the
 * name's extension. LoadProgramFile reads the file and passes its bytes to LoadProgramImage; the
 * first failure on the way comes back as a LoadError.
 */
#include "cpu/program_image.h"

#include <cctype>

namespace dos {

std::string DosPathOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // toupper is undefined for negative values, which a char above 7Fh can be, hence the cast.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "C:\\" + name;
}

std::variant<ProgramImage, LoadError> LoadProgramImage(std::vector<uint8_t> bytes, const std::string& name) {
    ProgramImage program;
    program.dosPath = DosPathOf(name);
    if (IsExeFile(bytes)) {
        auto exe = ParseExe(bytes);
        if (auto* problem = std::get_if<std::string>(&exe)) {
            return LoadError{"'" + name + "' is an .EXE that cannot be loaded: " + *problem};
        }
        program.code = std::move(std::get<ExeImage>(exe));
        return program;
    }
    auto com = LoadComImage(std::move(bytes), name);
    if (auto* error = std::get_if<LoadError>(&com)) return *error;
    program.code = std::move(std::get<ComImage>(com));
    return program;
}

std::variant<ProgramImage, LoadError> LoadProgramFile(const std::string& path) {
    auto read = ReadProgramFile(path, ProgramFileLimit);
    if (auto* error = std::get_if<LoadError>(&read)) return *error;
    auto& bytes = std::get<std::vector<uint8_t>>(read);
    // Only an .EXE is held to the limit here, and the size must be read before the bytes are moved
    // away below.
    if (IsExeFile(bytes) && bytes.size() > ProgramFileLimit) {
        return LoadError{"'" + path + "' is larger than any .EXE that fits in the PC's memory"};
    }
    return LoadProgramImage(std::move(bytes), path);
}

}  // namespace dos
