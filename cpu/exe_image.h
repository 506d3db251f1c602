// A DOS .EXE program (an "MZ" header, then the load image) as DOS loads it:
// the image a paragraph past the program segment prefix, its relocations
// added to, its registers and its memory worked out from the header. A
// header that does not hold together is refused before anything runs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace dos {

struct ExeImage {
    std::vector<uint8_t> image;  // the load module, without the header
    // Where each relocated word lies, as a segment relative to the load
    // segment and an offset.
    struct Relocation {
        uint16_t offset;
        uint16_t segment;
    };
    std::vector<Relocation> relocations;
    uint16_t minimumParagraphs = 0;  // memory the program needs past its image
    uint16_t maximumParagraphs = 0;  // memory it asks for past its image; 0 with a minimum of 0: loaded high
    uint16_t stackSegment = 0;       // relative to the load segment
    uint16_t stackPointer = 0;
    uint16_t codeSegment = 0;        // relative to the load segment
    uint16_t instructionPointer = 0;

    uint32_t imageParagraphs() const { return static_cast<uint32_t>((image.size() + 15) / 16); }
    bool loadsHigh() const { return minimumParagraphs == 0 && maximumParagraphs == 0; }
};

// Whether a file's first bytes are an .EXE's signature, "MZ" or "ZM".
bool IsExeFile(std::span<const uint8_t> bytes);

// The program in bytes, or one line that says what in its header is wrong.
std::variant<ExeImage, std::string> ParseExe(std::span<const uint8_t> bytes);

// Where DOS places an .EXE in a free block of memory and what it gives it.
struct ExePlacement {
    uint16_t blockParagraphs;  // the program's block, its prefix included
    uint16_t loadSegment;      // relative to the prefix's segment
};

// For a free block of `available` paragraphs starting at the prefix: the
// block DOS gives the program, or one line saying how much is missing.
std::variant<ExePlacement, std::string> PlaceExe(const ExeImage& exe, uint32_t available);

}  // namespace dos
