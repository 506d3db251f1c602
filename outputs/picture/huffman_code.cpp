// Package-merge (Larmore and Hirschberg): the shortest code with a limit on
// its lengths, which deflate's 15 bits (7 for the code lengths' own code)
// ask for; a plain Huffman tree can grow deeper.
#include "outputs/picture/huffman_code.h"

#include <algorithm>
#include <numeric>

namespace tools {

namespace {

// A coin of package-merge: a symbol, or a package of the two below it.
struct Coin {
    uint64_t weight;
    int symbol;  // -1 for a package
    int first;
    int second;
};

class PackageMerge {
public:
    PackageMerge(std::span<const uint32_t> frequencies, const std::vector<int>& used) {
        for (const int symbol : used) coins_.push_back({frequencies[symbol], symbol, -1, -1});
        leaves_.resize(used.size());
        std::iota(leaves_.begin(), leaves_.end(), 0);
        // The lightest first; equal weights by symbol, so the code is always the same.
        std::stable_sort(leaves_.begin(), leaves_.end(),
                         [this](int a, int b) { return coins_[a].weight < coins_[b].weight; });
    }

    std::vector<uint8_t> lengths(std::size_t symbols, int maxBits) {
        std::vector<int> row = leaves_;
        for (int bits = 2; bits <= maxBits; ++bits) row = merged(packaged(row));
        std::vector<uint8_t> lengths(symbols, 0);
        const std::size_t chosen = 2 * leaves_.size() - 2;
        for (std::size_t i = 0; i < chosen; ++i) count(row[i], lengths);
        return lengths;
    }

private:
    std::vector<int> packaged(const std::vector<int>& row) {
        std::vector<int> packages;
        for (std::size_t i = 0; i + 1 < row.size(); i += 2) {
            coins_.push_back({coins_[row[i]].weight + coins_[row[i + 1]].weight, -1, row[i], row[i + 1]});
            packages.push_back(static_cast<int>(coins_.size()) - 1);
        }
        return packages;
    }

    // The leaves and the packages in order of weight, a leaf before a
    // package of the same weight.
    std::vector<int> merged(const std::vector<int>& packages) const {
        std::vector<int> row;
        std::merge(leaves_.begin(), leaves_.end(), packages.begin(), packages.end(), std::back_inserter(row),
                   [this](int a, int b) { return coins_[a].weight < coins_[b].weight; });
        return row;
    }

    // Every time a symbol's coin is among those chosen, its code is a bit longer.
    void count(int coin, std::vector<uint8_t>& lengths) const {
        if (coins_[coin].symbol >= 0) {
            ++lengths[coins_[coin].symbol];
            return;
        }
        count(coins_[coin].first, lengths);
        count(coins_[coin].second, lengths);
    }

    std::vector<Coin> coins_;
    std::vector<int> leaves_;
};

uint16_t Reversed(uint32_t code, int bits) {
    uint32_t reversed = 0;
    for (int i = 0; i < bits; ++i) reversed |= ((code >> i) & 1) << (bits - 1 - i);
    return static_cast<uint16_t>(reversed);
}

}  // namespace

HuffmanCode HuffmanCode::ForFrequencies(std::span<const uint32_t> frequencies, int maxBits) {
    std::vector<int> used;
    for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
        if (frequencies[symbol] > 0) used.push_back(static_cast<int>(symbol));
    }
    if (used.size() >= 2) return ForLengths(PackageMerge(frequencies, used).lengths(frequencies.size(), maxBits));
    std::vector<uint8_t> lengths(std::max<std::size_t>(frequencies.size(), 2), 0);
    if (!used.empty()) lengths[used[0]] = 1;
    for (std::size_t symbol = 0; std::count(lengths.begin(), lengths.end(), 1) < 2; ++symbol) lengths[symbol] = 1;
    return ForLengths(lengths);
}

HuffmanCode HuffmanCode::ForLengths(std::vector<uint8_t> lengths) {
    const int longest = lengths.empty() ? 0 : *std::max_element(lengths.begin(), lengths.end());
    std::vector<uint32_t> perLength(longest + 1, 0);
    for (const uint8_t length : lengths) ++perLength[length];
    perLength[0] = 0;
    std::vector<uint32_t> next(longest + 1, 0);
    uint32_t code = 0;
    for (int bits = 1; bits <= longest; ++bits) {
        code = (code + perLength[bits - 1]) << 1;
        next[bits] = code;
    }
    HuffmanCode result;
    result.codes_.resize(lengths.size(), 0);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol] > 0) result.codes_[symbol] = Reversed(next[lengths[symbol]]++, lengths[symbol]);
    }
    result.lengths_ = std::move(lengths);
    return result;
}

}  // namespace tools
