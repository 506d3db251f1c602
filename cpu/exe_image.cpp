/*
 * Turns the bytes of a DOS .EXE into an ExeImage, then works out its place in a free block of
 * memory. ParseExe reads the header, has ModuleEnd find where the load module stops, cuts the
 * image out and has Relocations hold each entry against it. Any failed check returns at once with
 * the string side of the variant, a clause about "it" that gives the reason. PlaceExe works from a
 * parsed image and counts in paragraphs of 16 bytes. The relocations are checked and listed here,
 * not applied.
 */
#include "cpu/exe_image.h"

#include <algorithm>
#include <cstdio>

namespace dos {

namespace {

constexpr std::size_t HeaderBytes = 0x1C;  // the fixed part, up to the overlay number
constexpr uint32_t PageBytes = 512;
constexpr uint32_t PrefixParagraphs = 0x10;

uint16_t WordAt(std::span<const uint8_t> bytes, std::size_t offset) {
    // Low byte first: the bytes 34h 12h give 1234h. The index is not checked, so the caller must
    // know that offset + 1 lies within the bytes.
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

struct Header {
    uint16_t lastPageBytes, pages, relocationCount, headerParagraphs, minimum, maximum;
    uint16_t ss, sp, ip, cs, relocationTable;
};

Header ReadHeader(std::span<const uint8_t> bytes) {
    // The values fill Header by position, so their order must follow its fields. The word at 12h
    // is skipped, and the last one read ends at 19h, inside the 1Ch bytes that ParseExe asks for
    // first.
    return {WordAt(bytes, 0x02), WordAt(bytes, 0x04), WordAt(bytes, 0x06), WordAt(bytes, 0x08),
            WordAt(bytes, 0x0A), WordAt(bytes, 0x0C), WordAt(bytes, 0x0E), WordAt(bytes, 0x10),
            WordAt(bytes, 0x14), WordAt(bytes, 0x16), WordAt(bytes, 0x18)};
}

std::string Hex(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

std::string Bytes(uint32_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// Where the load module ends in the file, by the header's page count and
// the bytes it says the last page holds (0: all 512).
std::variant<uint32_t, std::string> ModuleEnd(const Header& header, std::size_t fileBytes) {
    if (header.pages == 0) return std::string("its header gives the file no pages");
    // A full last page is written as 0, so 512 itself is refused too.
    if (header.lastPageBytes >= PageBytes) {
        return "its header says the last page holds " + Bytes(header.lastPageBytes) + " (a page has 512)";
    }
    // Three pages with 100 bytes in the last give 1536 - 412 = 1124. Bytes in the file past this
    // end are accepted and left out of the image.
    const uint32_t end = uint32_t{header.pages} * PageBytes -
                         (header.lastPageBytes == 0 ? 0 : PageBytes - header.lastPageBytes);
    if (end > fileBytes) {
        return "its header says the file holds " + Bytes(end) + ", but it has " +
               Bytes(static_cast<uint32_t>(fileBytes));
    }
    return end;
}

std::variant<std::vector<ExeImage::Relocation>, std::string> Relocations(std::span<const uint8_t> bytes,
                                                                          const Header& header,
                                                                          std::size_t imageBytes) {
    const uint32_t tableEnd = header.relocationTable + uint32_t{header.relocationCount} * 4;
    // With no entries the table's offset is ignored. Otherwise this check, with ParseExe's that
    // the header ends within the module, keeps the reads below inside the file.
    if (header.relocationCount > 0 && tableEnd > uint32_t{header.headerParagraphs} * 16) {
        return std::string("its relocation table lies outside its header");
    }
    std::vector<ExeImage::Relocation> relocations;
    for (uint32_t i = 0; i < header.relocationCount; ++i) {
        const std::size_t entry = header.relocationTable + i * 4;
        const ExeImage::Relocation relocation{WordAt(bytes, entry), WordAt(bytes, entry + 2)};
        const uint32_t at = uint32_t{relocation.segment} * 16 + relocation.offset;
        // The whole word must lie in the image: 0010:0004 is at 104h and needs at least 106h
        // bytes.
        if (at + 2 > imageBytes) {
            return "its relocation " + std::to_string(i + 1) + " (" + Hex(relocation.segment) + ":" +
                   Hex(relocation.offset) + ") lies outside its image";
        }
        relocations.push_back(relocation);
    }
    return relocations;
}

}  // namespace

bool IsExeFile(std::span<const uint8_t> bytes) {
    return bytes.size() >= 2 && ((bytes[0] == 'M' && bytes[1] == 'Z') || (bytes[0] == 'Z' && bytes[1] == 'M'));
}

std::variant<ExeImage, std::string> ParseExe(std::span<const uint8_t> bytes) {
    if (bytes.size() < HeaderBytes) {
        return "it is too short for an .EXE header (" + Bytes(static_cast<uint32_t>(bytes.size())) + ", at least " +
               Bytes(HeaderBytes) + ")";
    }
    const Header header = ReadHeader(bytes);
    const uint32_t headerBytes = uint32_t{header.headerParagraphs} * 16;
    // Two paragraphs are the least that pass: one gives 16 bytes, below the 28 of the fixed part.
    if (headerBytes < HeaderBytes) return std::string("its header is shorter than an .EXE header can be");
    const auto end = ModuleEnd(header, bytes.size());
    if (auto* problem = std::get_if<std::string>(&end)) return *problem;
    const uint32_t moduleEnd = std::get<uint32_t>(end);
    if (headerBytes > moduleEnd) {
        return "its header (" + Bytes(headerBytes) + ") is longer than the file it describes (" + Bytes(moduleEnd) +
               ")";
    }
    ExeImage exe;
    // The checks above keep the first position from passing the second. A header as long as the
    // module leaves an empty image.
    exe.image.assign(bytes.begin() + headerBytes, bytes.begin() + moduleEnd);
    auto relocations = Relocations(bytes, header, exe.image.size());
    if (auto* problem = std::get_if<std::string>(&relocations)) return *problem;
    exe.relocations = std::move(std::get<std::vector<ExeImage::Relocation>>(relocations));
    exe.minimumParagraphs = header.minimum;
    exe.maximumParagraphs = header.maximum;
    exe.stackSegment = header.ss;
    exe.stackPointer = header.sp;
    exe.codeSegment = header.cs;
    exe.instructionPointer = header.ip;
    // An empty image counts as one byte, so that a start at 0000:0000 passes.
    if (uint32_t{exe.codeSegment} * 16 + exe.instructionPointer >= std::max<std::size_t>(exe.image.size(), 1)) {
        return std::string("its header starts it outside its image");
    }
    return exe;
}

std::variant<ExePlacement, std::string> PlaceExe(const ExeImage& exe, uint32_t available) {
    // An image of 1000 bytes takes 63 paragraphs; with a minimum of 10 that makes 16 + 63 + 10 =
    // 89.
    const uint32_t needed = PrefixParagraphs + exe.imageParagraphs() + exe.minimumParagraphs;
    if (needed > available) {
        return "it needs " + std::to_string(needed * 16) + " bytes of memory with its program segment prefix, and " +
               std::to_string(available * 16) + " are free";
    }
    if (exe.loadsHigh()) {
        // The image at the top of all the free memory, as a program linked
        // to load high asks.
        return ExePlacement{static_cast<uint16_t>(available),
                            static_cast<uint16_t>(available - exe.imageParagraphs())};
    }
    // A maximum below the minimum is raised to it. The cut to what is free cannot go below what is
    // needed, as that was checked above.
    const uint32_t asked = PrefixParagraphs + exe.imageParagraphs() + std::max(exe.maximumParagraphs, exe.minimumParagraphs);
    return ExePlacement{static_cast<uint16_t>(std::min(asked, available)), static_cast<uint16_t>(PrefixParagraphs)};
}

}  // namespace dos
