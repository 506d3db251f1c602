// An output file as a C++ stream, for text written as it is made (the
// trace). A failed write sets badbit and keeps the reason.
#pragma once

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

#include "outputs/file/output_file.h"

namespace tools {

class OutputFileBuffer final : public std::streambuf {
public:
    explicit OutputFileBuffer(OutputFile& file) : file_(file) {}
    // The reason of the first failed write, or empty.
    const std::string& error() const { return error_; }

protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    void noteFailure();

    OutputFile& file_;
    std::string error_;
};

class OutputFileStream final : public std::ostream {
public:
    explicit OutputFileStream(OutputFile& file) : std::ostream(nullptr), buffer_(file) { rdbuf(&buffer_); }
    const std::string& error() const { return buffer_.error(); }

private:
    OutputFileBuffer buffer_;
};

}  // namespace tools
