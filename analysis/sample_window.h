// The latest samples of a stream, found by their number in the whole
// stream: a fixed ring, so memory does not grow with the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

class SampleWindow {
public:
    explicit SampleWindow(std::size_t capacity) : ring_(capacity) {}

    void push(double sample) { ring_[static_cast<std::size_t>(received_++ % ring_.size())] = sample; }
    // How many samples have come so far.
    int64_t received() const { return received_; }
    // Whether sample n is still held (the latest capacity samples are).
    bool holds(int64_t n) const { return n >= 0 && n < received_ && received_ - n <= static_cast<int64_t>(ring_.size()); }
    // Sample n; 0 for one not held (before the start, after the end).
    double operator[](int64_t n) const { return holds(n) ? ring_[static_cast<std::size_t>(n % ring_.size())] : 0.0; }

private:
    std::vector<double> ring_;
    int64_t received_ = 0;
};

}  // namespace tools
