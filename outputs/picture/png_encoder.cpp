// A PNG as its four parts: the signature, then the chunks IHDR (size and
// kind of pixel), IDAT (the rows, filtered and compressed) and IEND, each
// chunk its length, its type, its data and the CRC-32 of type and data.
#include "outputs/picture/png_encoder.h"

#include <array>
#include <cstdlib>
#include <span>
#include <string_view>

#include "outputs/picture/checksums.h"
#include "outputs/picture/deflate.h"

namespace tools {

namespace {

static_assert(sizeof(Rgb) == 3, "pictures are stored as packed RGB");

constexpr std::array<uint8_t, 8> Signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t BitDepth = 8;
constexpr uint8_t TrueColour = 2;  // RGB, no palette, no alpha
constexpr int BytesPerPixel = 3;
constexpr int Filters = 5;  // None, Sub, Up, Average, Paeth: the number in each row's first byte

void PutWord(std::vector<uint8_t>& out, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(word >> shift));
}

void PutChunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data) {
    PutWord(out, static_cast<uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    PutWord(out, Crc32(std::span(out).subspan(typeAt)));
}

std::vector<uint8_t> Header(const Picture& picture) {
    std::vector<uint8_t> header;
    PutWord(header, static_cast<uint32_t>(picture.width));
    PutWord(header, static_cast<uint32_t>(picture.height));
    // compression 0 (deflate), filter method 0 (the five filters), no interlace
    header.insert(header.end(), {BitDepth, TrueColour, 0, 0, 0});
    return header;
}

// Paeth's predictor: of the byte to the left (a), the one above (b) and
// the one above that (c), the nearest to a + b - c.
int Paeth(int a, int b, int c) {
    const int toA = std::abs(b - c), toB = std::abs(a - c), toC = std::abs(a + b - 2 * c);
    if (toA <= toB && toA <= toC) return a;
    return toB <= toC ? b : c;
}

// Each byte less what the filter predicts from the byte to the left (a),
// the one above (b) and the one above that (c), 0 past the picture's edge.
template <typename Prediction>
void Predict(std::span<const uint8_t> row, std::span<const uint8_t> above, uint8_t* out, Prediction predicted) {
    for (std::size_t x = 0; x < row.size(); ++x) {
        const bool left = x >= BytesPerPixel;
        const int a = left ? row[x - BytesPerPixel] : 0, c = left ? above[x - BytesPerPixel] : 0;
        out[x] = static_cast<uint8_t>(row[x] - predicted(a, above[x], c));
    }
}

// One row as a filter makes it, after its filter byte.
void Filter(int filter, std::span<const uint8_t> row, std::span<const uint8_t> above, std::vector<uint8_t>& out) {
    out.resize(row.size() + 1);
    out[0] = static_cast<uint8_t>(filter);
    uint8_t* const bytes = out.data() + 1;
    switch (filter) {
        case 0: Predict(row, above, bytes, [](int, int, int) { return 0; }); break;
        case 1: Predict(row, above, bytes, [](int a, int, int) { return a; }); break;
        case 2: Predict(row, above, bytes, [](int, int b, int) { return b; }); break;
        case 3: Predict(row, above, bytes, [](int a, int b, int) { return (a + b) / 2; }); break;
        default: Predict(row, above, bytes, Paeth); break;
    }
}

// The sum of a filtered row's bytes taken as signed: the smaller, the
// nearer to zero the row, and the better deflate packs it.
uint64_t Weight(const std::vector<uint8_t>& filtered) {
    uint64_t weight = 0;
    for (std::size_t i = 1; i < filtered.size(); ++i) weight += filtered[i] < 128 ? filtered[i] : 256 - filtered[i];
    return weight;
}

// Each row with the filter that gives it the least weight, the lowest
// filter of those that tie: the heuristic the PNG format recommends,
// in integers, so that a picture always has the same rows.
std::vector<uint8_t> FilteredRows(const Picture& picture) {
    const std::size_t stride = static_cast<std::size_t>(picture.width) * BytesPerPixel;
    const std::span<const uint8_t> pixels(reinterpret_cast<const uint8_t*>(picture.pixels.data()),
                                          stride * picture.height);
    const std::vector<uint8_t> zeros(stride, 0);
    std::vector<uint8_t> rows, best, trial;
    rows.reserve((stride + 1) * picture.height);
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        const std::span<const uint8_t> row = pixels.subspan(y * stride, stride);
        const std::span<const uint8_t> above = y > 0 ? pixels.subspan((y - 1) * stride, stride) : zeros;
        Filter(0, row, above, best);
        uint64_t least = Weight(best);
        for (int filter = 1; filter < Filters; ++filter) {
            Filter(filter, row, above, trial);
            const uint64_t weight = Weight(trial);
            if (weight < least) {
                least = weight;
                std::swap(best, trial);
            }
        }
        rows.insert(rows.end(), best.begin(), best.end());
    }
    return rows;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    std::vector<uint8_t> png(Signature.begin(), Signature.end());
    PutChunk(png, "IHDR", Header(picture));
    PutChunk(png, "IDAT", ZlibCompress(FilteredRows(picture)));
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace tools
