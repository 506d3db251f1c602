/*
 * Builds a program's command tail and lays it out in the program segment prefix. MakeCommandTail
 * joins the words and refuses what would not fit; WriteCommandTail relies on that check and tests
 * no length itself. It splits the joined text again to find the two words it parses, so a word
 * that holds a space counts there as two.
 */
#include "cpu/command_tail.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace dos {

namespace {

constexpr std::size_t FirstBlock = 0x5C;
constexpr std::size_t SecondBlock = 0x6C;
constexpr std::size_t TailOffset = 0x80;
constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t NoSuchDrive = 0xFF;
constexpr uint8_t TheOneDrive = 3;  // C:
constexpr std::size_t NameBytes = 8;
constexpr std::size_t ExtensionBytes = 3;

bool IsSeparator(char c) { return std::string_view(":.;,=+ \t").find(c) != std::string_view::npos; }

bool EndsName(char c) {
    // The cast keeps bytes above 7Fh from comparing as negative where char is signed; they stay
    // part of a name, while control characters and the space end it.
    return static_cast<unsigned char>(c) < 0x21 || std::string_view(".\"/\\[]:|<>+=;,").find(c) != std::string_view::npos;
}

// Fills a field of the block from text up to its end, '*' filling the rest
// with '?', as DOS's parse of a file name (int 21h function 29h) does.
std::size_t ParseField(std::string_view text, std::size_t at, uint8_t* field, std::size_t width) {
    std::size_t filled = 0;
    while (at < text.size() && !EndsName(text[at])) {
        const char c = text[at++];
        if (c == '*') {
            for (; filled < width; ++filled) field[filled] = '?';
            continue;
        }
        // Characters past the width are dropped, yet `at` moves on, so that the caller finds the
        // dot after a name that is too long.
        if (filled < width) field[filled++] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(c)));
    }
    return at;
}

// Parses one word into a block; returns the drive's validity for AX.
uint8_t ParseBlock(std::string_view word, uint8_t* block) {
    // The drive byte, block[0], is left alone here: without a drive letter it keeps the 0 the
    // caller filled in.
    std::fill_n(block + 1, NameBytes + ExtensionBytes, ' ');
    std::size_t at = 0;
    while (at < word.size() && IsSeparator(word[at])) ++at;
    uint8_t validity = 0;
    // C:X gives 'C' - 'A' + 1 = 3. With another letter the name is parsed all the same, and only
    // the validity tells.
    if (at + 1 < word.size() && word[at + 1] == ':' && std::isalpha(static_cast<unsigned char>(word[at]))) {
        block[0] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(word[at])) - 'A' + 1);
        if (block[0] != TheOneDrive) validity = NoSuchDrive;
        at += 2;
    }
    at = ParseField(word, at, block + 1, NameBytes);
    if (at < word.size() && word[at] == '.') ParseField(word, at + 1, block + 1 + NameBytes, ExtensionBytes);
    return validity;
}

std::vector<std::string_view> WordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
        // The views point into the caller's text, which must outlive them.
        if (at > start) words.push_back(text.substr(start, at - start));
    }
    return words;
}

}  // namespace

std::variant<CommandTail, std::string> MakeCommandTail(const std::vector<std::string>& words) {
    CommandTail tail;
    for (const std::string& word : words) {
        if (word.find_first_of("\r\n") != std::string::npos) {
            return std::string("a program's command tail cannot hold a line break");
        }
        // The space in front counts towards the limit: the words A and B make 4 characters.
        // Without words the text stays empty.
        tail.text += ' ' + word;
    }
    if (tail.text.size() > CommandTailLimit) {
        return "the program's command tail is " + std::to_string(tail.text.size()) + " characters; DOS passes " +
               std::to_string(CommandTailLimit) + " at most";
    }
    return tail;
}

uint16_t WriteCommandTail(std::span<uint8_t> prefix, const CommandTail& tail) {
    const auto words = WordsOf(tail.text);
    // Must come before the parsing, which sets a drive byte only where a word names one. Each
    // block takes 12 bytes, so the first ends at 67h, short of the second.
    std::fill(prefix.begin() + FirstBlock, prefix.begin() + TailOffset, 0);
    const uint8_t first = ParseBlock(words.size() > 0 ? words[0] : "", &prefix[FirstBlock]);
    const uint8_t second = ParseBlock(words.size() > 1 ? words[1] : "", &prefix[SecondBlock]);
    prefix[TailOffset] = static_cast<uint8_t>(tail.text.size());
    std::copy(tail.text.begin(), tail.text.end(), prefix.begin() + TailOffset + 1);
    // With the longest tail of 126 characters this is offset 80h + 1 + 126 = FFh, the prefix's
    // last byte.
    prefix[TailOffset + 1 + tail.text.size()] = CarriageReturn;
    return static_cast<uint16_t>(second << 8 | first);
}

}  // namespace dos
