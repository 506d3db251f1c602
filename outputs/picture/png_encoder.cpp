// A PNG as its four parts: the signature, then the chunks IHDR (size and
// kind of pixel), IDAT (the rows, filtered and compressed) and IEND, each
// chunk its length, its type, its data and the CRC-32 of type and data.
#include "outputs/picture/png_encoder.h"

#include <cstdlib>
#include <span>

#include "outputs/picture/checksums.h"
#include "outputs/picture/deflate.h"

namespace tools {

namespace {

static_assert(sizeof(Rgb) == 3, "pictures are stored as packed RGB");

constexpr uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t BitDepth = 8;
constexpr uint8_t TrueColour = 2;  // RGB, no palette, no alpha
constexpr int BytesPerPixel = 3;
constexpr int Filters = 5;  // None, Sub, Up, Average, Paeth: the number in each row's first byte

void PutBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
    for (const uint8_t byte : bytes) out.push_back(byte);
}

void PutWord(std::vector<uint8_t>& out, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(word >> shift));
}

// type is the chunk's four letters.
void PutChunk(std::vector<uint8_t>& out, const char* type, std::span<const uint8_t> data) {
    PutWord(out, static_cast<uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    PutBytes(out, std::span(reinterpret_cast<const uint8_t*>(type), 4));
    PutBytes(out, data);
    PutWord(out, Crc32(std::span(out).subspan(typeAt)));
}

std::vector<uint8_t> Header(const Picture& picture) {
    std::vector<uint8_t> header;
    PutWord(header, static_cast<uint32_t>(picture.width));
    PutWord(header, static_cast<uint32_t>(picture.height));
    // compression 0 (deflate), filter method 0 (the five filters), no interlace
    PutBytes(header, std::initializer_list<uint8_t>{BitDepth, TrueColour, 0, 0, 0});
    return header;
}

// Paeth's predictor: of the byte to the left (a), the one above (b) and
// the one above that (c), the nearest to a + b - c.
int Paeth(int a, int b, int c) {
    const int toA = std::abs(b - c), toB = std::abs(a - c), toC = std::abs(a + b - 2 * c);
    if (toA <= toB && toA <= toC) return a;
    return toB <= toC ? b : c;
}

// A row's byte x as a filter leaves it: less what the filter predicts from
// the byte to the left (a), the one above (b) and the one above that (c),
// 0 past the picture's edge.
uint8_t Filtered(int filter, std::span<const uint8_t> row, std::span<const uint8_t> above, std::size_t x) {
    const bool left = x >= BytesPerPixel;
    const int a = left ? row[x - BytesPerPixel] : 0, b = above[x], c = left ? above[x - BytesPerPixel] : 0;
    const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? Paeth(a, b, c) : 0;
    return static_cast<uint8_t>(row[x] - predicted);
}

// The sum of a filtered row's bytes taken as signed: the smaller, the
// nearer to zero the row, and the better deflate packs it.
uint64_t Weight(int filter, std::span<const uint8_t> row, std::span<const uint8_t> above) {
    uint64_t weight = 0;
    for (std::size_t x = 0; x < row.size(); ++x) {
        const uint8_t byte = Filtered(filter, row, above, x);
        weight += byte < 128 ? byte : 256 - byte;
    }
    return weight;
}

// Each row with the filter that gives it the least weight, the lowest
// filter of those that tie: the heuristic the PNG format recommends, in
// integers, so that a picture always has the same rows.
std::vector<uint8_t> FilteredRows(const Picture& picture) {
    const std::size_t stride = static_cast<std::size_t>(picture.width) * BytesPerPixel;
    const std::span<const uint8_t> pixels(reinterpret_cast<const uint8_t*>(picture.pixels.data()),
                                          stride * picture.height);
    const std::vector<uint8_t> zeros(stride, 0);
    std::vector<uint8_t> rows;
    rows.reserve((stride + 1) * picture.height);
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        const std::span<const uint8_t> row = pixels.subspan(y * stride, stride);
        const std::span<const uint8_t> above = y > 0 ? pixels.subspan((y - 1) * stride, stride) : zeros;
        int best = 0;
        uint64_t least = Weight(0, row, above);
        for (int filter = 1; filter < Filters; ++filter) {
            const uint64_t weight = Weight(filter, row, above);
            if (weight < least) {
                least = weight;
                best = filter;
            }
        }
        rows.push_back(static_cast<uint8_t>(best));
        for (std::size_t x = 0; x < stride; ++x) rows.push_back(Filtered(best, row, above, x));
    }
    return rows;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    std::vector<uint8_t> png;
    PutBytes(png, Signature);
    PutChunk(png, "IHDR", Header(picture));
    PutChunk(png, "IDAT", ZlibCompress(FilteredRows(picture)));
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace tools
