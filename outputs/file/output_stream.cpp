// stdio buffers the file; the stream buffer only hands characters on.
#include "outputs/file/output_stream.h"

#include <cerrno>
#include <cstring>

namespace tools {

// Passes characters straight to the file's stdio stream, with no put area of its own, and keeps
// the reason of the first failure only. Each operation clears errno beforehand, so a failure that
// sets none is reported as EIO and not as some older error.
void OutputFileBuffer::noteFailure() {
    if (error_.empty()) error_ = std::strerror(errno != 0 ? errno : EIO);
}

OutputFileBuffer::int_type OutputFileBuffer::overflow(int_type character) {
    // An eof argument carries no character to write; not_eof turns it into a value that means
    // success.
    if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(character);
    errno = 0;
    if (std::fputc(traits_type::to_char_type(character), file_.stream()) == EOF) {
        noteFailure();
        return traits_type::eof();
    }
    return character;
}

std::streamsize OutputFileBuffer::xsputn(const char* text, std::streamsize count) {
    errno = 0;
    const std::size_t written = std::fwrite(text, 1, static_cast<std::size_t>(count), file_.stream());
    if (written != static_cast<std::size_t>(count)) noteFailure();
    // A short count is how the ostream learns of the failure and sets badbit.
    return static_cast<std::streamsize>(written);
}

int OutputFileBuffer::sync() {
    errno = 0;
    if (std::fflush(file_.stream()) == 0) return 0;
    noteFailure();
    return -1;
}

}  // namespace tools
