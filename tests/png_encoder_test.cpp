// The project's own PNG encoder and its deflate, checked against decoders
// of others: zlib's uncompress for the zlib streams, libpng for the files,
// and the checksums against their published values.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "outputs/picture/bit_writer.h"
#include "outputs/picture/checksums.h"
#include "outputs/picture/deflate.h"
#include "outputs/picture/huffman_code.h"
#include "outputs/picture/lz77_matches.h"
#include "outputs/picture/png_encoder.h"
#include "png_reading.h"
#include "program_run.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Lengths = std::vector<uint8_t>;
using tools::Picture;
using tools::Rgb;

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The same bytes on every run: a 32-bit linear congruential generator.
Bytes Noise(std::size_t size, uint32_t seed) {
    Bytes bytes(size);
    for (uint8_t& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

TEST(Checksums, AreThePublishedValues) {
    EXPECT_EQ(tools::Crc32(BytesOf("123456789")), 0xCBF43926u);  // CRC-32's check value
    EXPECT_EQ(tools::Crc32(BytesOf("IEND")), 0xAE426082u);       // every PNG's last four bytes
    EXPECT_EQ(tools::Crc32({}), 0u);
    EXPECT_EQ(tools::Crc32(BytesOf("6789"), tools::Crc32(BytesOf("12345"))), 0xCBF43926u);
    EXPECT_EQ(tools::Adler32(BytesOf("Wikipedia")), 0x11E60398u);
    EXPECT_EQ(tools::Adler32({}), 1u);
    // Long enough that the sums are reduced many times on the way.
    EXPECT_EQ(tools::Adler32(Bytes(100000, 0xFF)), 0x149A302Cu);
    const Bytes noise = Noise(200000, 7);
    EXPECT_EQ(tools::Adler32(noise), adler32(1, noise.data(), static_cast<uInt>(noise.size())));
    EXPECT_EQ(tools::Crc32(noise), crc32(0, noise.data(), static_cast<uInt>(noise.size())));
}

// A symbol's code as written, read back first bit first.
std::string CodeOf(const tools::HuffmanCode& code, int symbol) {
    Bytes bytes;
    tools::BitWriter out(bytes);
    code.write(out, symbol);
    out.alignToByte();
    std::string bits;
    for (int i = 0; i < code.lengths()[symbol]; ++i) bits += (bytes[i / 8] >> (i % 8)) & 1 ? '1' : '0';
    return bits;
}

// RFC 1951's example (3.2.2): the lengths (3, 3, 3, 3, 3, 2, 4, 4) give
// these codes for A to H.
TEST(HuffmanCode, GivesTheCanonicalCodesOfItsLengths) {
    const Lengths lengths{3, 3, 3, 3, 3, 2, 4, 4};
    const tools::HuffmanCode code = tools::HuffmanCode::ForLengths(lengths);
    const std::vector<std::string> expected{"010", "011", "100", "101", "110", "00", "1110", "1111"};
    for (int symbol = 0; symbol < 8; ++symbol) EXPECT_EQ(CodeOf(code, symbol), expected[symbol]) << symbol;
}

Lengths LengthsFor(const std::vector<uint32_t>& frequencies, int maxBits) {
    const tools::HuffmanCode code = tools::HuffmanCode::ForFrequencies(frequencies, maxBits);
    return Lengths(code.lengths().begin(), code.lengths().end());
}

uint64_t KraftSum(const Lengths& lengths, int maxBits) {
    uint64_t sum = 0;
    for (const uint8_t length : lengths) sum += length ? uint64_t{1} << (maxBits - length) : 0;
    return sum;
}

// Fibonacci frequencies make a Huffman tree as deep as it can be: one
// symbol deeper than the last. Limited to 7 bits, the code stays complete.
TEST(HuffmanCode, KeepsWithinTheLongestLengthAndStaysComplete) {
    std::vector<uint32_t> frequencies{1, 1};
    while (frequencies.size() < 12) frequencies.push_back(frequencies.end()[-1] + frequencies.end()[-2]);
    EXPECT_EQ(LengthsFor(frequencies, 15), (Lengths{11, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    const Lengths limited = LengthsFor(frequencies, 7);
    EXPECT_LE(*std::max_element(limited.begin(), limited.end()), 7);
    EXPECT_EQ(KraftSum(limited, 7), uint64_t{1} << 7);
    // One symbol, or none, still makes a complete code of two one-bit codes.
    EXPECT_EQ(LengthsFor({0, 0, 5}, 15), (Lengths{1, 0, 1}));
    EXPECT_EQ(LengthsFor({0, 0, 0}, 15), (Lengths{1, 1, 0}));
}

TEST(Lz77, CopiesWhatWentBeforeAndOverlapsItsOwnCopy) {
    using Token = tools::Lz77Token;
    EXPECT_EQ(tools::FindMatches(BytesOf("abcabcabcd")),
              (std::vector<Token>{{'a', 0}, {'b', 0}, {'c', 0}, {6, 3}, {'d', 0}}));
    EXPECT_EQ(tools::FindMatches(Bytes(300, 'x')), (std::vector<Token>{{'x', 0}, {258, 1}, {41, 1}}));
    // Lazy: the copy of "abc" at byte 10 gives way to that of "bcdef" a
    // byte on.
    EXPECT_EQ(tools::FindMatches(BytesOf("abcxbcdefyabcdef")),
              (std::vector<Token>{{'a', 0}, {'b', 0}, {'c', 0}, {'x', 0}, {'b', 0}, {'c', 0}, {'d', 0}, {'e', 0},
                                  {'f', 0}, {'y', 0}, {'a', 0}, {5, 7}}));
}

Bytes Uncompressed(const Bytes& stream, std::size_t size) {
    Bytes out(size + 1);  // room for one byte too many, which must not come
    uLongf length = out.size();
    EXPECT_EQ(uncompress(out.data(), &length, stream.data(), stream.size()), Z_OK);
    out.resize(length);
    return out;
}

struct StreamCase {
    std::string name;
    Bytes bytes;
    std::size_t mostCompressed;  // bytes of the stream at most
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

Bytes Repeated(const Bytes& part, int times) {
    Bytes bytes;
    for (int i = 0; i < times; ++i) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// Each through zlib's own decoder (which checks the header and the
// Adler-32), and no larger than it should be.
const StreamCase StreamCases[] = {
    {"Empty", {}, 24},
    {"OneByte", {0x41}, 24},
    {"LongRun", Bytes(1000000, 0), 2000},
    {"Text", Repeated(BytesOf("Color at (0,0)=  0\r\nColor at (1,1)=  1\r\n"), 500), 200},
    // Incompressible: stored blocks, five bytes each beyond the bytes.
    {"Noise", Noise(150000, 1), 150000 + 100},
    // Copies from the farthest a window reaches, 32,768 bytes back, which
    // zlib itself never makes (its compress2 gives 98,340 bytes).
    {"FarCopy", Repeated(Noise(32768, 2), 3), 32768 + 700},
    // Many blocks of tokens, with codes of their own (zlib's compress2 at
    // its default level: 183,327 bytes).
    {"ManyBlocks", [] {
         Bytes bytes = Noise(400000, 3);
         for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(byte % 7 == 0 ? byte : byte & 3);
         return bytes;
     }(), 186000},
};

class ZlibStream : public testing::TestWithParam<StreamCase> {};

TEST_P(ZlibStream, IsWhatZlibDecodes) {
    const StreamCase& c = GetParam();
    const Bytes stream = tools::ZlibCompress(c.bytes);
    ASSERT_GE(stream.size(), 6u);
    EXPECT_EQ(stream[0], 0x78);  // deflate, a 32 KB window
    EXPECT_EQ((stream[0] * 256 + stream[1]) % 31, 0);
    EXPECT_EQ(Uncompressed(stream, c.bytes.size()), c.bytes);
    EXPECT_LE(stream.size(), c.mostCompressed);
    EXPECT_EQ(tools::ZlibCompress(c.bytes), stream) << "the same bytes every time";
}

INSTANTIATE_TEST_SUITE_P(Cases, ZlibStream, testing::ValuesIn(StreamCases),
                         [](const auto& info) { return info.param.name; });

// The pictures the table encodes.
Picture Filled(int width, int height, Rgb colour) {
    return Picture{width, height, std::vector<Rgb>(static_cast<std::size_t>(width) * height, colour)};
}

Picture Drawn(int width, int height, Rgb (*pixel)(int x, int y)) {
    Picture picture = Filled(width, height, {});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture.pixels[static_cast<std::size_t>(y) * width + x] = pixel(x, y);
    }
    return picture;
}

// The colour adapter's 16 colours.
constexpr Rgb Colours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

struct PictureCase {
    std::string name;
    Picture picture;
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

const PictureCase PictureCases[] = {
    {"OnePixel", Filled(1, 1, {0x12, 0x34, 0x56})},
    {"BlankScreen", Filled(640, 400, {})},
    {"WideRow", Drawn(20000, 1, [](int x, int) { return Colours[x / 7 % 16]; })},
    {"TallColumn", Drawn(1, 3000, [](int, int y) { return Colours[y % 16]; })},
    {"AdapterColours", Drawn(320, 200, [](int x, int y) { return Colours[(x / 20 + y / 25) % 16]; })},
    {"EveryRedAndGreen", Drawn(256, 256, [](int x, int y) {
         return Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y)};
     })},
    {"LongRuns", Drawn(1280, 800, [](int x, int y) { return x < 1000 && y > 10 ? Colours[7] : Colours[1]; })},
    {"Noise", [] {
         const Bytes noise = Noise(300 * 200 * 3, 4);
         Picture picture = Filled(300, 200, {});
         std::memcpy(picture.pixels.data(), noise.data(), noise.size());
         return picture;
     }()},
};

class PngFile : public testing::TestWithParam<PictureCase> {};

// libpng checks every chunk's CRC and zlib's Adler-32 as it reads.
TEST_P(PngFile, IsWhatLibpngReads) {
    const Picture& picture = GetParam().picture;
    const Bytes png = tools::EncodePng(picture);
    const testing_support::ScratchFolder folder;
    std::ofstream(folder / "p.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    const Picture read = testing_support::ReadPng(folder / "p.png");
    EXPECT_EQ(read.width, picture.width);
    EXPECT_EQ(read.height, picture.height);
    EXPECT_TRUE(read.pixels == picture.pixels);
    EXPECT_EQ(tools::EncodePng(picture), png) << "the same bytes every time";
}

INSTANTIATE_TEST_SUITE_P(Cases, PngFile, testing::ValuesIn(PictureCases),
                         [](const auto& info) { return info.param.name; });

uint32_t WordAt(const Bytes& bytes, std::size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// A one-pixel picture, byte by byte around its image data: the signature,
// IHDR (1 x 1, 8-bit RGB) with the CRC every such file has, one IDAT whose
// CRC is zlib's and whose stream holds the filter byte and the pixel, IEND.
TEST(PngBytes, AreTheSignatureAndTheThreeChunks) {
    const Bytes png = tools::EncodePng(Filled(1, 1, {0x12, 0x34, 0x56}));
    const Bytes start{0x89, 'P',  'N',  'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,   'I',  'H',  'D',  'R', 0,
                      0,    0,    1,    0,   0,    0,    1,    8,    2, 0, 0, 0, 0x90, 0x77, 0x53, 0xDE};
    ASSERT_GT(png.size(), start.size() + 12 + 12);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + start.size()), start);
    const Bytes end{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(Bytes(png.end() - end.size(), png.end()), end);

    const std::size_t idat = start.size();
    const uint32_t length = WordAt(png, idat);
    ASSERT_EQ(idat + 12 + length + end.size(), png.size());
    EXPECT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
    EXPECT_EQ(WordAt(png, idat + 8 + length), crc32(0, png.data() + idat + 4, 4 + length));
    const Bytes stream(png.begin() + idat + 8, png.begin() + idat + 8 + length);
    EXPECT_EQ(Uncompressed(stream, 4), (Bytes{0, 0x12, 0x34, 0x56}));  // filter None: nothing to predict from
}

TEST(PngBytes, ThereAreNoneForAPictureWithoutPixels) {
    EXPECT_TRUE(tools::EncodePng(Picture{}).empty());
    EXPECT_TRUE(tools::EncodePng(Filled(0, 5, {})).empty());
}

}  // namespace
