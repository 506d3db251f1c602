// Where the characters of the DOS character-output service go.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    virtual void put(uint8_t character) = 0;
};

// The host's standard output, one write per character: no buffering and no
// line-end translation, so the bytes are exactly the program's. A failed
// write is dropped, as DOS drops it; the host program asks afterwards.
class StandardOutputSink final : public ConsoleSink {
public:
    void put(uint8_t character) override;
    // The errno of the first failed write, or 0 when every byte went out.
    int firstError() const { return firstError_; }

private:
    int firstError_ = 0;
};

// Keeps every byte, for tests and for comparing runs.
class CollectingSink final : public ConsoleSink {
public:
    void put(uint8_t character) override { bytes_.push_back(static_cast<char>(character)); }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

}  // namespace sim
