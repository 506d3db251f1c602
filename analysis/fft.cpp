// Iterative Cooley-Tukey: bit-reversed order, then butterflies.
#include "analysis/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace tools {

void Fft(std::vector<std::complex<double>>& values) {
    const std::size_t size = values.size();
    for (std::size_t i = 1, j = 0; i < size; ++i) {
        std::size_t bit = size >> 1;
        // Adds one to j from its top bit down, carrying towards the low bits, so j stays i with
        // its bits reversed. For size 8, i = 1, 2, 3 gives j = 4, 2, 6.
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Swapping only when i < j exchanges each pair once; a second swap would undo it.
        if (i < j) std::swap(values[i], values[j]);
    }
    for (std::size_t length = 2; length <= size; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        for (std::size_t start = 0; start < size; start += length) {
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> twiddle = std::polar(1.0, angle * static_cast<double>(k));
                const std::complex<double> odd = values[start + k + length / 2] * twiddle;
                // The upper value is written first because it still needs the old lower one.
                values[start + k + length / 2] = values[start + k] - odd;
                values[start + k] += odd;
            }
        }
    }
}

}  // namespace tools
