#include "cpu/com_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace dos {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads one byte more than a .COM may hold, so that a larger file shows.
std::variant<std::vector<uint8_t>, std::string> ReadAtMost(const std::string& path, std::size_t limit) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::string(std::strerror(errno));
    std::vector<uint8_t> bytes(limit + 1);
    const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get())) return std::string(std::strerror(errno ? errno : EIO));
    bytes.resize(read);
    return bytes;
}

}  // namespace

std::variant<ComImage, LoadError> LoadComImage(std::vector<uint8_t> bytes, const std::string& name) {
    if (bytes.empty()) return LoadError{"'" + name + "' is empty: there is no program to run"};
    if (bytes.size() > ComFileLimit) {
        return LoadError{"'" + name + "' is larger than a .COM can be (" + std::to_string(ComFileLimit) +
                         " bytes at most)"};
    }
    return ComImage{std::move(bytes)};
}

std::variant<ComImage, LoadError> LoadComFile(const std::string& path) {
    auto read = ReadAtMost(path, ComFileLimit);
    if (auto* reason = std::get_if<std::string>(&read)) {
        return LoadError{"cannot read '" + path + "': " + *reason};
    }
    return LoadComImage(std::move(std::get<std::vector<uint8_t>>(read)), path);
}

}  // namespace dos
