// A radix-2 fast Fourier transform, for measuring sound.
#pragma once

#include <complex>
#include <vector>

namespace tools {

// In place; the size must be a power of two.
void Fft(std::vector<std::complex<double>>& values);

}  // namespace tools
