// The demonstration's melody as its tests expect it: the rising C-major
// scale of 100 delay units a note, a rest of 100, the falling scale of 50.
#pragma once

#include <cstdint>
#include <vector>

namespace melody {

// The timer divisors of C5 to C6.
constexpr uint32_t ScaleDivisors[] = {2544, 2267, 2019, 1906, 1697, 1512, 1347, 1272};
constexpr uint64_t TotalUnits = 1300;

struct Stretch {
    bool rest;
    uint32_t divisor;  // tones only
    uint64_t startUnit;
    uint64_t units;
};

// In order of time: eight tones, the rest, eight tones.
inline std::vector<Stretch> Expected() {
    std::vector<Stretch> stretches;
    uint64_t start = 0;
    for (uint32_t divisor : ScaleDivisors) {
        stretches.push_back({false, divisor, start, 100});
        start += 100;
    }
    stretches.push_back({true, 0, start, 100});
    start += 100;
    for (int i = 7; i >= 0; --i) {
        stretches.push_back({false, ScaleDivisors[i], start, 50});
        start += 50;
    }
    return stretches;
}

inline std::vector<Stretch> ExpectedTones() {
    std::vector<Stretch> tones = Expected();
    std::erase_if(tones, [](const Stretch& stretch) { return stretch.rest; });
    return tones;
}

}  // namespace melody
