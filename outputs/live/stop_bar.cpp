// The bar is drawn into the picture the window gets; the window takes its
// new size as it takes a mode's.
#include "outputs/live/stop_bar.h"

#include <algorithm>

#include "platform/sim/font8x8.h"

namespace tools {

namespace {

// Wraps a text into lines and draws them under a copy of the picture, so the caller's own stays as
// it was. WithStopBar takes the scale from the width, gets the lines from StopBarLines, adds rows
// for them and has DrawCharacter fill in the glyphs. DrawCharacter does not clip: it relies on the
// column count and bar height worked out before it.
constexpr int Glyph = sim::Font8x8::Size;

char Printable(char character) {
    const auto code = static_cast<unsigned char>(character);
    return code >= 0x20 && code < 0x7F ? character : '?';
}

void DrawCharacter(Picture& picture, char character, int left, int top, int point) {
    for (int row = 0; row < Glyph; ++row) {
        for (int column = 0; column < Glyph; ++column) {
            if (!sim::Font8x8::isSet(static_cast<uint8_t>(character), column, row)) continue;
            for (int y = 0; y < point; ++y) {
                const auto at = static_cast<std::size_t>(top + row * point + y) * picture.width + left + column * point;
                std::fill_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(at), point, StopBarLayout::Text);
            }
        }
    }
}

}  // namespace

// columns must be at least 1: with 0 the cut below would take nothing and the loop would never
// end.
std::vector<std::string> StopBarLines(std::string_view text, int columns) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {  // words are put one space apart, and a line never begins with one
            ++i;
            continue;
        }
        const std::size_t space = text.find(' ', i);
        const std::size_t wordEnd = space == std::string_view::npos ? text.size() : space;
        std::string_view word = text.substr(i, wordEnd - i);
        // Signed, because a full line gives -1: 5 columns less 5 characters less the space.
        const auto room = static_cast<std::ptrdiff_t>(columns) - static_cast<std::ptrdiff_t>(line.size()) -
                          (line.empty() ? 0 : 1);
        if (static_cast<std::ptrdiff_t>(word.size()) <= room) {
            if (!line.empty()) line += ' ';
            line += word;
            i = wordEnd;
            continue;
        }
        // i stays where it is, so the same word is tried again on an empty line.
        if (!line.empty()) {
            lines.push_back(line);
            line.clear();
            continue;
        }
        // With 5 columns, "simulation" gives "simul", and the next turn takes "ation" as a word.
        line = std::string(word.substr(0, static_cast<std::size_t>(columns)));  // a word longer than a line is cut
        i += line.size();
        lines.push_back(line);
        line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    for (std::string& each : lines) std::transform(each.begin(), each.end(), each.begin(), Printable);
    return lines;
}

Picture WithStopBar(const Picture& picture, std::string_view text) {
    const int point = std::max(1, picture.width / (StopBarLayout::Columns * Glyph));
    // At width 640 and point 2 this is 640 / 16 - 1 = 39, with margins of 8 pixels.
    const int columns = std::max(1, picture.width / (Glyph * point) - 1);  // half a character each side
    const std::vector<std::string> lines = StopBarLines(text, columns);
    const int margin = Glyph * point / 2;
    const int barHeight = 2 * margin + static_cast<int>(lines.size()) * Glyph * point;
    Picture shown{picture.width, picture.height + barHeight, picture.pixels};
    // The width is unchanged, so the old rows keep their places and the new ones follow as
    // background.
    shown.pixels.resize(static_cast<std::size_t>(shown.width) * shown.height, StopBarLayout::Background);
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const int top = picture.height + margin + static_cast<int>(line) * Glyph * point;
        for (std::size_t column = 0; column < lines[line].size(); ++column) {
            DrawCharacter(shown, lines[line][column], margin + static_cast<int>(column) * Glyph * point, top, point);
        }
    }
    return shown;
}

}  // namespace tools
