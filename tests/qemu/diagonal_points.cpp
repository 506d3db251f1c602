// The colours of DEMO.COM's diagonal in a picture of the 320 x 200 screen
// shown at 640 x 400 (pcsim's PNG at its default scale, QEMU's screendump
// in mode 4), for diagonal_check.awk:
//   diagonal_points PICTURE.png|PICTURE.ppm
// prints "point I RRGGBB" for I from 0 to 199 (the point x = I, y = I: the
// screen's column I and row 199 - I, two by two pixels that must be one
// colour), then "background RRGGBB", the bottom right corner's colour,
// where nothing is drawn. Status 1 with one line on standard error when the
// picture cannot be read or is not such a picture.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "png_reading.h"

namespace {

constexpr int Width = 640;
constexpr int Height = 400;
constexpr int Points = 200;
// A point's pixels right of, below and diagonally from its top left one.
constexpr std::pair<int, int> OtherPixels[] = {{1, 0}, {0, 1}, {1, 1}};

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The next number of a PPM header, past blanks and "#" comments; -1 if none.
int HeaderNumber(std::istream& in) {
    for (int c = in.peek(); c != EOF; c = in.peek()) {
        if (c == '#') {
            std::string comment;
            std::getline(in, comment);
        } else if (std::isspace(c)) {
            in.get();
        } else {
            break;
        }
    }
    int number = -1;
    in >> number;
    return in ? number : -1;
}

// A binary PPM (P6) with 8-bit samples; an empty picture on failure.
tools::Picture ReadPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic(2, '\0');
    if (!in.read(magic.data(), 2) || magic != "P6") return {};
    const int width = HeaderNumber(in), height = HeaderNumber(in), maximum = HeaderNumber(in);
    if (width <= 0 || height <= 0 || maximum != 255 || !std::isspace(in.get())) return {};
    tools::Picture picture{width, height, {}};
    picture.pixels.resize(static_cast<std::size_t>(width) * height);
    if (!in.read(reinterpret_cast<char*>(picture.pixels.data()),
                 static_cast<std::streamsize>(picture.pixels.size() * 3)))
        return {};
    return picture;
}

std::string Hex(tools::Rgb colour) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", colour.red, colour.green, colour.blue);
    return text;
}

int Fail(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "diagonal_points: %s: %s\n", path.c_str(), why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: diagonal_points PICTURE.png|PICTURE.ppm\n");
        return 2;
    }
    const std::string path = argv[1];
    const tools::Picture picture = EndsWith(path, ".ppm") ? ReadPpm(path) : testing_support::ReadPng(path);
    if (picture.pixels.empty()) return Fail(path, "not a picture that can be read");
    if (picture.width != Width || picture.height != Height) {
        return Fail(path,
                    std::to_string(picture.width) + " x " + std::to_string(picture.height) + " pixels, not 640 x 400");
    }
    for (int i = 0; i < Points; ++i) {
        const int left = 2 * i, top = 2 * (Points - 1 - i);
        const tools::Rgb colour = picture.at(left, top);
        for (const auto& [dx, dy] : OtherPixels) {
            if (!(picture.at(left + dx, top + dy) == colour)) {
                return Fail(path, "point " + std::to_string(i) + " is not one colour over its 2 x 2 pixels");
            }
        }
        std::printf("point %d %s\n", i, Hex(colour).c_str());
    }
    std::printf("background %s\n", Hex(picture.at(Width - 1, Height - 1)).c_str());
    return 0;
}
