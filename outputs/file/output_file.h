// A file that appears under its name only once it is complete: written to
// a temporary file beside it, then renamed. Until commit(), destroying it
// removes the temporary, so a failed run leaves nothing behind.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <variant>

namespace tools {

class OutputFile {
public:
    // Creates the temporary file now, so a bad path fails before any work;
    // the error names the path and the reason.
    static std::variant<std::unique_ptr<OutputFile>, std::string> create(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return path_; }
    std::FILE* stream() { return stream_; }
    int descriptor() const;

    // Closes the temporary and renames it to the final name; an empty
    // string on success, else the reason.
    std::string commit();

private:
    OutputFile(std::string path, std::string temporaryPath, std::FILE* stream);

    std::string path_;
    std::string temporaryPath_;
    std::FILE* stream_;
    bool committed_ = false;
};

}  // namespace tools
