// Huffman's construction, the two lightest joined until one tree is left,
// with a limit on the lengths that deflate asks for (15 bits, 7 for the
// code lengths' own code): a tree that grows deeper is built again from
// the frequencies halved, each kept above 0, until it fits.
#include "outputs/picture/huffman_code.h"

namespace tools {

namespace {

constexpr int LongestCode = 15;
constexpr int MostNodes = 2 * HuffmanCode::MostSymbols;
constexpr int Joined = -1;  // a node already inside a larger one

// The lengths of Huffman's code: each symbol's depth in the tree. Of equal
// weights the lowest node is taken first, so the code is always the same.
std::array<uint8_t, HuffmanCode::MostSymbols> TreeDepths(std::span<const uint32_t> weights) {
    std::array<int32_t, MostNodes> weight{};
    std::array<int, MostNodes> parent{};
    const int symbols = static_cast<int>(weights.size());
    int nodes = 0;
    for (; nodes < symbols; ++nodes) weight[nodes] = weights[nodes] > 0 ? static_cast<int32_t>(weights[nodes]) : Joined;
    const auto lightest = [&weight](int count) {
        int found = -1;
        for (int node = 0; node < count; ++node) {
            if (weight[node] != Joined && (found < 0 || weight[node] < weight[found])) found = node;
        }
        return found;
    };
    for (;;) {
        const int first = lightest(nodes);
        const int32_t firstWeight = weight[first];
        weight[first] = Joined;
        const int second = lightest(nodes);
        if (second < 0) break;
        weight[nodes] = firstWeight + weight[second];
        weight[second] = Joined;
        parent[first] = parent[second] = nodes;
        parent[nodes] = -1;
        ++nodes;
    }
    std::array<uint8_t, HuffmanCode::MostSymbols> depths{};
    for (int symbol = 0; symbol < symbols; ++symbol) {
        if (weights[symbol] == 0) continue;
        for (int node = symbol; node < nodes - 1; node = parent[node]) ++depths[symbol];
    }
    return depths;
}

uint16_t Reversed(uint32_t code, int bits) {
    uint32_t reversed = 0;
    for (int i = 0; i < bits; ++i) reversed |= ((code >> i) & 1) << (bits - 1 - i);
    return static_cast<uint16_t>(reversed);
}

}  // namespace

HuffmanCode HuffmanCode::ForFrequencies(std::span<const uint32_t> frequencies, int maxBits) {
    const std::size_t symbols = std::max<std::size_t>(frequencies.size(), 2);
    std::array<uint32_t, MostSymbols> weights{};
    int used = 0;
    for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
        weights[symbol] = frequencies[symbol];
        used += frequencies[symbol] > 0;
    }
    // One symbol, or none: the lowest unused ones join it.
    for (std::size_t symbol = 0; used < 2; ++symbol) {
        if (weights[symbol] == 0) {
            weights[symbol] = 1;
            ++used;
        }
    }
    for (;;) {
        const std::array<uint8_t, MostSymbols> depths = TreeDepths(std::span(weights).first(symbols));
        if (*std::max_element(depths.begin(), depths.end()) <= maxBits) {
            return ForLengths(std::span(depths).first(symbols));
        }
        for (uint32_t& weight : weights) weight = weight > 0 ? weight / 2 + 1 : 0;
    }
}

HuffmanCode HuffmanCode::ForLengths(std::span<const uint8_t> lengths) {
    std::array<uint32_t, LongestCode + 1> perLength{};
    for (const uint8_t length : lengths) ++perLength[length];
    perLength[0] = 0;
    std::array<uint32_t, LongestCode + 1> next{};
    uint32_t code = 0;
    for (int bits = 1; bits <= LongestCode; ++bits) {
        code = (code + perLength[bits - 1]) << 1;
        next[bits] = code;
    }
    HuffmanCode result;
    result.symbols_ = lengths.size();
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        result.lengths_[symbol] = lengths[symbol];
        if (lengths[symbol] > 0) result.codes_[symbol] = Reversed(next[lengths[symbol]]++, lengths[symbol]);
    }
    return result;
}

}  // namespace tools
