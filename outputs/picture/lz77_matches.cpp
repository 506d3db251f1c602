// The hash chain as zlib keeps it: for each three-byte hash, the last
// position where it was seen, and for each position in the window, the
// one before it with the same hash.
#include "outputs/picture/lz77_matches.h"

#include <algorithm>

namespace tools {

namespace {

constexpr int HashBits = 15;
constexpr uint32_t HashMask = (1u << HashBits) - 1;
constexpr int WindowMask = Window - 1;
// How many earlier places a search looks at, at most: 4,096 (zlib's most)
// makes a screen's pictures a few per cent smaller in several times as long.
constexpr int ChainLimit = 128;

struct Match {
    int length = 0;
    int distance = 0;
};

class MatchFinder {
public:
    explicit MatchFinder(std::span<const uint8_t> bytes)
        : bytes_(bytes), head_(HashMask + 1, -1), previous_(Window, -1) {}

    // Records position so that later searches find it.
    void insert(int position) {
        if (position + ShortestMatch > size()) return;
        const uint32_t hash = HashAt(position);
        previous_[position & WindowMask] = head_[hash];
        head_[hash] = position;
    }

    // The longest match for position among the earlier ones recorded,
    // the nearest when several are as long.
    Match longestAt(int position) const {
        Match best;
        if (position + ShortestMatch > size()) return best;
        const int limit = std::min(LongestMatch, size() - position);
        int candidate = head_[HashAt(position)];
        for (int looked = 0; candidate >= 0 && position - candidate <= Window && looked < ChainLimit; ++looked) {
            // Only a match longer than the best so far matters: its byte
            // past the best's length must agree first.
            const bool longer = bytes_[candidate + best.length] == bytes_[position + best.length];
            const int length = longer ? CommonLength(candidate, position, limit) : 0;
            if (length > best.length) {
                best = {length, position - candidate};
                if (length == limit) break;
            }
            candidate = previous_[candidate & WindowMask];
        }
        if (best.length < ShortestMatch) return {};
        return best;
    }

private:
    int size() const { return static_cast<int>(bytes_.size()); }

    uint32_t HashAt(int position) const {
        const uint32_t three = uint32_t{bytes_[position]} << 16 | uint32_t{bytes_[position + 1]} << 8 |
                               bytes_[position + 2];
        return (three * 2654435761u) >> (32 - HashBits) & HashMask;
    }

    int CommonLength(int earlier, int position, int limit) const {
        int length = 0;
        while (length < limit && bytes_[earlier + length] == bytes_[position + length]) ++length;
        return length;
    }

    std::span<const uint8_t> bytes_;
    std::vector<int> head_;
    std::vector<int> previous_;
};

}  // namespace

std::vector<Lz77Token> FindMatches(std::span<const uint8_t> bytes) {
    std::vector<Lz77Token> tokens;
    MatchFinder finder(bytes);
    const int size = static_cast<int>(bytes.size());
    int position = 0;
    Match match = finder.longestAt(position);
    while (position < size) {
        finder.insert(position);
        const bool lookAhead = match.length > 0 && match.length < LongestMatch;
        const Match next = lookAhead ? finder.longestAt(position + 1) : Match{};
        if (match.length == 0 || next.length > match.length) {
            tokens.push_back({bytes[position], 0});
            ++position;
            match = lookAhead ? next : finder.longestAt(position);
            continue;
        }
        tokens.push_back({static_cast<uint16_t>(match.length), static_cast<uint16_t>(match.distance)});
        for (int i = 1; i < match.length; ++i) finder.insert(position + i);
        position += match.length;
        match = finder.longestAt(position);
    }
    return tokens;
}

}  // namespace tools
