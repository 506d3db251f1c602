// Each block of tokens goes out with Huffman codes of its own (deflate's
// dynamic block), or, when that would be longer, as the bytes themselves
// (stored blocks). Deflate's fixed codes are left out: they are shorter
// only for a few bytes, where a dynamic block's header does not pay.
#include "outputs/picture/deflate.h"

#include <algorithm>
#include <array>

#include "outputs/picture/bit_writer.h"
#include "outputs/picture/checksums.h"
#include "outputs/picture/huffman_code.h"
#include "outputs/picture/lz77_matches.h"

namespace tools {

namespace {

// Deflate, window of 32 KB; the check bits make the header a multiple of 31.
constexpr uint8_t ZlibMethod = 0x78;
constexpr uint8_t ZlibFlags = 0x9C;
static_assert((ZlibMethod * 256 + ZlibFlags) % 31 == 0);

constexpr std::size_t TokensPerBlock = 16384;
// A stored block gives its length in 16 bits, so longer data has to be split.
constexpr std::size_t StoredMost = 65535;
constexpr int EndOfBlock = 256;
constexpr int FirstLengthSymbol = 257;
// The 256 byte values, the end of the block and the 29 length codes: 257 + 29 = 286.
constexpr int LiteralLengthSymbols = 286;
constexpr int DistanceSymbols = 30;
constexpr int CodeLengthSymbols = 19;
constexpr int CodeBits = 15;
constexpr int CodeLengthBits = 7;

enum class BlockType : uint32_t { Stored = 0, Dynamic = 2 };

// Length 258 has a base of its own with no extra bits. The range from 227 could reach it too (227
// + 31), but CodeOf takes the last base that fits, so 258 goes out as symbol 257 + 28 = 285.
constexpr std::array<uint16_t, 29> LengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> LengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> DistanceBase{1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr std::array<uint8_t, 30> DistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the code lengths' own code.
constexpr std::array<uint8_t, CodeLengthSymbols> CodeLengthOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                 11, 4,  12, 3, 13, 2, 14, 1, 15};
// The code length symbols 16 (repeat the last 3 to 6 times), 17 (3 to 10
// zeros) and 18 (11 to 138 zeros), with their extra bits.
constexpr int RepeatLast = 16, FewZeros = 17, ManyZeros = 18;
constexpr std::array<uint8_t, 3> RepeatExtra{2, 3, 7};

// The code whose range holds value: the last whose base is not above it.
int CodeOf(std::span<const uint16_t> bases, int value) {
    // Length 20 gives code 12: its base 19 is not above 20, the next one, 23, is. A value below
    // the first base would also give 0, so callers pass lengths from 3 and distances from 1.
    int code = 0;
    while (code + 1 < static_cast<int>(bases.size()) && bases[code + 1] <= value) ++code;
    return code;
}

struct Frequencies {
    std::array<uint32_t, LiteralLengthSymbols> literalLength{};
    std::array<uint32_t, DistanceSymbols> distance{};
    uint64_t extraBits = 0;  // the lengths' and distances' extra bits
};

// Tallies what WriteTokens will write for the same tokens. Both choose codes through CodeOf, so
// each symbol written there has been counted here and has a code.
Frequencies Count(std::span<const Lz77Token> tokens) {
    Frequencies counted;
    for (const Lz77Token& token : tokens) {
        if (token.isLiteral()) {
            // In a literal token the length field holds the byte itself, which is also its symbol.
            ++counted.literalLength[token.length];
            continue;
        }
        const int length = CodeOf(LengthBase, token.length);
        const int distance = CodeOf(DistanceBase, token.distance);
        ++counted.literalLength[FirstLengthSymbol + length];
        ++counted.distance[distance];
        counted.extraBits += LengthExtra[length] + DistanceExtra[distance];
    }
    // The marker is written once a block. Uncounted, it could be left without a code, and the
    // decoder could not tell where the block ends.
    ++counted.literalLength[EndOfBlock];
    return counted;
}

uint64_t CodedBits(std::span<const uint32_t> frequencies, std::span<const uint8_t> lengths) {
    uint64_t bits = 0;
    for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
        bits += uint64_t{frequencies[symbol]} * lengths[symbol];
    }
    return bits;
}

struct Codes {
    HuffmanCode literalLength;
    HuffmanCode distance;
};

// A code length symbol and the value of its extra bits.
struct LengthSymbol {
    int symbol;
    int extra;
};

// The code lengths, the literal and length code's then the distance
// code's, each trimmed of unused symbols at the end, run-length coded.
class DynamicHeader {
public:
    // Works in a fixed order: trim both sets of lengths, turn them into run symbols, count those,
    // then build the code that writes them. The trimmed counts must be known first, as they set
    // where the distance lengths begin.
    explicit DynamicHeader(const Codes& codes)
        : literalLengths_(Trimmed(codes.literalLength.lengths(), FirstLengthSymbol)),
          distances_(Trimmed(codes.distance.lengths(), 1)) {
        std::array<uint8_t, LiteralLengthSymbols + DistanceSymbols> all{};
        std::copy_n(codes.literalLength.lengths().begin(), literalLengths_, all.begin());
        std::copy_n(codes.distance.lengths().begin(), distances_, all.begin() + literalLengths_);
        // The two sets are coded as one sequence, so a run may pass from the literal lengths into
        // the distance lengths, as deflate allows.
        addRuns(std::span(all).first(literalLengths_ + distances_));
        std::array<uint32_t, CodeLengthSymbols> frequencies{};
        for (const LengthSymbol& s : symbols()) ++frequencies[s.symbol];
        code_ = HuffmanCode::ForFrequencies(frequencies, CodeLengthBits);
        // Lengths in CodeLengthOrder are dropped from the end while they are 0. At least 4 stay,
        // because write() sends the count less 4.
        ordered_ = CodeLengthSymbols;
        while (ordered_ > 4 && code_.lengths()[CodeLengthOrder[ordered_ - 1]] == 0) --ordered_;
    }

    // Must add up exactly what write() puts out: the three counts, 3 bits for each ordered length,
    // then each symbol's code and extra bits. WriteBlock relies on it to choose the block's kind.
    uint64_t bits() const {
        uint64_t bits = 5 + 5 + 4 + 3 * ordered_;
        for (const LengthSymbol& s : symbols()) bits += code_.lengths()[s.symbol] + ExtraBitsOf(s.symbol);
        return bits;
    }

    void write(BitWriter& out) const {
        // The counts go out less their minimum so that they fit their fields: 257 to 286 becomes 0
        // to 29, 1 to 30 becomes 0 to 29, and 4 to 19 becomes 0 to 15.
        out.put(literalLengths_ - FirstLengthSymbol, 5);
        out.put(distances_ - 1, 5);
        out.put(ordered_ - 4, 4);
        for (int i = 0; i < ordered_; ++i) out.put(code_.lengths()[CodeLengthOrder[i]], 3);
        for (const LengthSymbol& s : symbols()) {
            code_.write(out, s.symbol);
            out.put(s.extra, ExtraBitsOf(s.symbol));
        }
    }

private:
    static int Trimmed(std::span<const uint8_t> lengths, int least) {
        int used = static_cast<int>(lengths.size());
        while (used > least && lengths[used - 1] == 0) --used;
        return used;
    }

    static int ExtraBitsOf(int symbol) { return symbol >= RepeatLast ? RepeatExtra[symbol - RepeatLast] : 0; }

    std::span<const LengthSymbol> symbols() const { return std::span(symbols_).first(count_); }
    void add(int symbol, int extra) { symbols_[count_++] = {symbol, extra}; }

    // 150 zeros become ManyZeros for 138 (extra 127) and ManyZeros for 12 (extra 1). Nine lengths
    // of 8 become a plain 8, RepeatLast for 6 (extra 3) and two more plain 8s. A nonzero length is
    // first given plainly because RepeatLast copies the one before it. Remainders under 3 are too
    // short for a repeat and go out one by one.
    void addRun(uint8_t length, int count) {
        if (length == 0) {
            for (; count >= 11; count -= std::min(count, 138)) add(ManyZeros, std::min(count, 138) - 11);
            if (count >= 3) {
                add(FewZeros, count - 3);
                count = 0;
            }
        } else {
            add(length, 0);
            for (--count; count >= 3; count -= std::min(count, 6)) add(RepeatLast, std::min(count, 6) - 3);
        }
        for (; count > 0; --count) add(length, 0);
    }

    void addRuns(std::span<const uint8_t> lengths) {
        for (std::size_t i = 0; i < lengths.size();) {
            std::size_t end = i;
            while (end < lengths.size() && lengths[end] == lengths[i]) ++end;
            addRun(lengths[i], static_cast<int>(end - i));
            i = end;
        }
    }

    int literalLengths_;
    int distances_;
    std::array<LengthSymbol, LiteralLengthSymbols + DistanceSymbols> symbols_{};  // at most one a length
    int count_ = 0;
    HuffmanCode code_;
    int ordered_;
};

void WriteTokens(BitWriter& out, std::span<const Lz77Token> tokens, const Codes& codes) {
    for (const Lz77Token& token : tokens) {
        if (token.isLiteral()) {
            codes.literalLength.write(out, token.length);
            continue;
        }
        const int length = CodeOf(LengthBase, token.length);
        codes.literalLength.write(out, FirstLengthSymbol + length);
        // Length 20 is code 12 with base 19, so 1 goes out in 2 extra bits. Where a code has no
        // extra bits, put() with a count of 0 adds nothing.
        out.put(token.length - LengthBase[length], LengthExtra[length]);
        const int distance = CodeOf(DistanceBase, token.distance);
        codes.distance.write(out, distance);
        out.put(token.distance - DistanceBase[distance], DistanceExtra[distance]);
    }
    codes.literalLength.write(out, EndOfBlock);
}

// The loop body runs before the test, so empty input still yields one block, of length 0. The
// final bit is set on the last part alone, and only if the caller's block is the last.
void WriteStored(BitWriter& out, std::span<const uint8_t> raw, bool last) {
    do {
        const std::span<const uint8_t> part = raw.first(std::min(raw.size(), StoredMost));
        raw = raw.subspan(part.size());
        out.put(last && raw.empty(), 1);
        out.put(static_cast<uint32_t>(BlockType::Stored), 2);
        out.alignToByte();
        out.put(static_cast<uint32_t>(part.size()), 16);
        // The complement is wider than 16 bits; put() masks it to the low 16.
        out.put(static_cast<uint32_t>(~part.size()), 16);
        for (const uint8_t byte : part) out.put(byte, 8);
    } while (!raw.empty());
}

// One block's tokens, and the bytes they stand for.
void WriteBlock(BitWriter& out, std::span<const Lz77Token> tokens, std::span<const uint8_t> raw, bool last) {
    const Frequencies counted = Count(tokens);
    const Codes dynamic{HuffmanCode::ForFrequencies(counted.literalLength, CodeBits),
                        HuffmanCode::ForFrequencies(counted.distance, CodeBits)};
    const DynamicHeader header(dynamic);
    const uint64_t dynamicBits = header.bits() + CodedBits(counted.literalLength, dynamic.literalLength.lengths()) +
                                 CodedBits(counted.distance, dynamic.distance.lengths());
    // Each stored block: its three bits, at most seven to the byte, the
    // length and its complement.
    const uint64_t storedBits = 8 * raw.size() + (raw.size() / StoredMost + 1) * (3 + 7 + 32);
    // The stored size is an upper bound, with full padding for each part, so stored blocks are
    // chosen only when they are surely shorter. The extra bits are added here because CodedBits
    // counts the codes alone.
    if (storedBits < dynamicBits + counted.extraBits) {
        WriteStored(out, raw, last);
        return;
    }
    out.put(last, 1);
    out.put(static_cast<uint32_t>(BlockType::Dynamic), 2);
    header.write(out);
    WriteTokens(out, tokens, dynamic);
}

// The tokens cover the input in order without gaps, so this sum tells which stretch of it a block
// stands for, should it be stored.
std::size_t BytesOf(std::span<const Lz77Token> tokens) {
    std::size_t bytes = 0;
    for (const Lz77Token& token : tokens) bytes += token.isLiteral() ? 1 : token.length;
    return bytes;
}

}  // namespace

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> stream{ZlibMethod, ZlibFlags};
    BitWriter out(stream);
    const std::vector<Lz77Token> tokens = FindMatches(bytes);
    std::size_t done = 0;  // tokens written
    std::size_t covered = 0;  // bytes they stand for
    // Empty input has no tokens but still needs a final block: one pass runs with done equal to
    // tokens.size(). Its stored bound of 42 bits is below the dynamic header's 88, so an empty
    // stored block goes out.
    do {
        const std::span<const Lz77Token> block =
            std::span(tokens).subspan(done, std::min(TokensPerBlock, tokens.size() - done));
        const std::size_t raw = BytesOf(block);
        done += block.size();
        // done already includes this block, so the last flag is right; covered must still be the
        // block's start and moves on afterwards.
        WriteBlock(out, block, bytes.subspan(covered, raw), done == tokens.size());
        covered += raw;
    } while (done < tokens.size());
    // Flushes the bits the writer still holds. The checksum is pushed straight into stream, past
    // the writer, and would otherwise land ahead of them.
    out.alignToByte();
    const uint32_t check = Adler32(bytes);
    // The checksum goes highest byte first, unlike the 16-bit lengths in the deflate blocks.
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<uint8_t>(check >> shift));
    return stream;
}

}  // namespace tools
