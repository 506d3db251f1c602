// A file that appears under its name only once it is complete: a new or
// regular file is written to a temporary file beside it, then renamed over
// it; a device or a FIFO is written in place. Until commit(), destroying it
// removes the temporary, so a failed or interrupted run leaves nothing behind.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <variant>

#include "outputs/file/output_target.h"

namespace tools {

class OutputFile {
public:
    // Opens the target now (the temporary, or the device or FIFO itself),
    // so a bad target fails before any work; else the reason.
    static std::variant<std::unique_ptr<OutputFile>, std::string> create(const OutputTarget& target);
    static std::variant<std::unique_ptr<OutputFile>, std::string> create(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return target_.path; }
    const OutputTarget& target() const { return target_; }
    std::FILE* stream() { return stream_; }
    int descriptor() const;

    // Flushes and closes the file, and renames a temporary to the final
    // name; an empty string on success, else the reason.
    std::string commit();

private:
    OutputFile(OutputTarget target, int folder, std::string temporaryName, int descriptor, std::FILE* stream);

    OutputTarget target_;
    int folder_;                 // the target's folder, for a temporary; else -1
    std::string temporaryName_;  // within folder_
    int descriptor_;             // stream_'s (the stream of a device or FIFO has no fileno)
    std::FILE* stream_;
    bool committed_ = false;
};

}  // namespace tools
