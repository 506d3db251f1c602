// How the simulated PC's DOS loads a program: an .EXE's header read and
// checked before anything runs, the command tail and the file control
// blocks as COMMAND.COM passes them, the memory blocks as DOS keeps them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/command_tail.h"
#include "cpu/memory_blocks.h"
#include "cpu/program_image.h"

namespace {

using namespace std::string_literals;

// Feeds the loader small programs built in memory and checks the images, placements and messages
// that come back, without running anything. The .EXE tests start from one well-formed file, which
// the refusal cases then spoil in one place. Results come as variants, so a test asks for the
// alternative it expects, the loaded thing or the error. Command tails are made from words and
// then written into a 256-byte program segment prefix, while the memory-block tests read the
// control blocks straight from the bytes that stand for the PC's memory.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Stores the low byte first, as the 8086 does. Both bytes must already lie inside the vector,
// since indexing does not grow it.
void PutWord(std::vector<uint8_t>& bytes, std::size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// An .EXE with a header of two paragraphs, a 64-byte image and one
// relocation at 0000:0001, starting at 0000:0000 with its stack at 0004:0100.
std::vector<uint8_t> SmallExe() {
    std::vector<uint8_t> bytes(32 + 64, 0x90);
    // Fields not set below stay zero, among them the initial IP at 14h and CS at 16h, which start
    // the program at its image's first byte.
    std::fill(bytes.begin(), bytes.begin() + 32, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    PutWord(bytes, 0x02, 96);  // bytes in the last (only) page
    PutWord(bytes, 0x04, 1);   // pages
    PutWord(bytes, 0x06, 1);   // relocations
    PutWord(bytes, 0x08, 2);   // header paragraphs
    // The least and the most paragraphs wanted beyond the image; FFFFh asks for as much as there
    // is.
    PutWord(bytes, 0x0A, 0x10);
    PutWord(bytes, 0x0C, 0xFFFF);
    PutWord(bytes, 0x0E, 0x0004);  // SS
    PutWord(bytes, 0x10, 0x0100);  // SP
    // The table's one entry, offset before segment, fills 1Ch to 1Fh, the last four bytes of the
    // 32-byte header, so a count of two would already reach outside it.
    PutWord(bytes, 0x18, 0x1C);    // the relocation table
    PutWord(bytes, 0x1C, 0x0001);
    PutWord(bytes, 0x1E, 0x0000);
    return bytes;
}

TEST(ExeLoading, ReadsTheHeadersImageRelocationsAndRegisters) {
    const auto loaded = dos::LoadProgramImage(SmallExe(), "dir/hi.exe");
    // The message is fetched only when the assertion fails; fetching it from a loaded program
    // would throw.
    ASSERT_TRUE(std::holds_alternative<dos::ProgramImage>(loaded)) << std::get<dos::LoadError>(loaded).message;
    const auto& program = std::get<dos::ProgramImage>(loaded);
    // The host's folder is dropped and the name put in capitals under C:\.
    EXPECT_EQ(program.dosPath, "C:\\HI.EXE");
    const auto& exe = std::get<dos::ExeImage>(program.code);
    EXPECT_EQ(exe.image.size(), 64u);
    ASSERT_EQ(exe.relocations.size(), 1u);
    EXPECT_EQ(exe.relocations[0].offset, 1);
    EXPECT_EQ(exe.stackSegment, 4);
    EXPECT_EQ(exe.stackPointer, 0x100);
    EXPECT_EQ(exe.minimumParagraphs, 0x10);
}

TEST(ExeLoading, TakesWhatItAsksForUpToAllThatIsFree) {
    auto exe = std::get<dos::ExeImage>(dos::ParseExe(SmallExe()));
    // Holds exe by reference, so each call sees the limits as last changed below.
    const auto placement = [&](uint32_t available) { return std::get<dos::ExePlacement>(dos::PlaceExe(exe, available)); };
    EXPECT_EQ(placement(0x9000).blockParagraphs, 0x9000);  // asks for FFFFh more: gets all
    exe.maximumParagraphs = 0x20;
    // 10h paragraphs of program segment prefix, 4 for the 64-byte image and the 20h asked for:
    // 34h. The load segment is counted from the block's start, so 10h is just behind the prefix.
    EXPECT_EQ(placement(0x9000).blockParagraphs, 0x10 + 4 + 0x20);
    EXPECT_EQ(placement(0x9000).loadSegment, 0x10);
    exe.minimumParagraphs = exe.maximumParagraphs = 0;  // loaded high
    // With both limits zero the image goes to the top of the block, 8FFCh, instead of behind the
    // prefix.
    EXPECT_EQ(placement(0x9000).loadSegment, 0x9000 - 4);
    exe.minimumParagraphs = 0x9000;
    // 10h + 4 + 9000h is 9014h paragraphs, or 590,144 bytes, against 9000h, or 589,824.
    EXPECT_EQ(std::get<std::string>(dos::PlaceExe(exe, 0x9000)),
              "it needs 590144 bytes of memory with its program segment prefix, and 589824 are free");
}

// One change to the well-formed file and the message it must cause. spoil is a plain function
// pointer, so a case's lambda cannot capture anything.
struct BadHeader {
    const char* name;
    void (*spoil)(std::vector<uint8_t>&);
    const char* problem;
};

// GoogleTest finds this by the argument's type and shows the case's name in its reports instead of
// the struct's raw bytes.
void PrintTo(const BadHeader& header, std::ostream* out) { *out << header.name; }

class ExeHeaders : public ::testing::TestWithParam<BadHeader> {};

TEST_P(ExeHeaders, ThatLieAreRefusedSayingWhatIsWrong) {
    std::vector<uint8_t> bytes = SmallExe();
    GetParam().spoil(bytes);
    const auto loaded = dos::LoadProgramImage(bytes, "HI.EXE");
    ASSERT_TRUE(std::holds_alternative<dos::LoadError>(loaded));
    EXPECT_EQ(std::get<dos::LoadError>(loaded).message,
              "'HI.EXE' is an .EXE that cannot be loaded: "s + GetParam().problem);
}

// Two pages with 96 bytes in the last make 512 + 96 = 608. A one-paragraph header also leaves the
// relocation table outside it, so that case needs the header's size checked first. Relocation
// 0004:0001 is byte 65 of a 64-byte image, and a start at 64 is the first offset past it.
INSTANTIATE_TEST_SUITE_P(
    Refused, ExeHeaders,
    ::testing::Values(
        BadHeader{"TooShort", [](std::vector<uint8_t>& b) { b.resize(20); },
                  "it is too short for an .EXE header (20 bytes, at least 28 bytes)"},
        BadHeader{"PastTheFile", [](std::vector<uint8_t>& b) { PutWord(b, 0x04, 2); },
                  "its header says the file holds 608 bytes, but it has 96 bytes"},
        BadHeader{"NoPages", [](std::vector<uint8_t>& b) { PutWord(b, 0x04, 0); },
                  "its header gives the file no pages"},
        BadHeader{"LastPageTooFull", [](std::vector<uint8_t>& b) { PutWord(b, 0x02, 600); },
                  "its header says the last page holds 600 bytes (a page has 512)"},
        BadHeader{"HeaderPastTheImage", [](std::vector<uint8_t>& b) { PutWord(b, 0x08, 7); },
                  "its header (112 bytes) is longer than the file it describes (96 bytes)"},
        BadHeader{"HeaderTooShort", [](std::vector<uint8_t>& b) { PutWord(b, 0x08, 1); },
                  "its header is shorter than an .EXE header can be"},
        BadHeader{"TableOutsideTheHeader", [](std::vector<uint8_t>& b) { PutWord(b, 0x06, 2); },
                  "its relocation table lies outside its header"},
        BadHeader{"RelocationOutsideTheImage", [](std::vector<uint8_t>& b) { PutWord(b, 0x1E, 4); },
                  "its relocation 1 (0004:0001) lies outside its image"},
        BadHeader{"StartOutsideTheImage", [](std::vector<uint8_t>& b) { PutWord(b, 0x14, 64); },
                  "its header starts it outside its image"}));

TEST(ComLoading, KeepsItsRefusals) {
    EXPECT_EQ(std::get<dos::LoadError>(dos::LoadProgramImage({}, "E.COM")).message,
              "'E.COM' is empty: there is no program to run");
    // A first byte of M is not enough to make an .EXE; without the Z after it the file is loaded
    // as a .COM.
    EXPECT_TRUE(std::holds_alternative<dos::ComImage>(
        std::get<dos::ProgramImage>(dos::LoadProgramImage(Bytes("MX"), "M.COM")).code));
}

struct Tail {
    std::vector<std::string> words;
    std::string prefix;  // 5Ch to the carriage return
    // The low byte answers for the first word's drive: FFh for a:, 0 for c: or no drive.
    uint16_t ax;
};

class CommandTails : public ::testing::TestWithParam<Tail> {};

// Drive 0, eleven blanks for name and extension, four zeros: 16 bytes. The s suffix matters, since
// a plain literal would end at its first zero.
const std::string NoFile = "\0           \0\0\0\0"s;
const std::string Unused = "\0\0\0\0"s;  // 7Ch to 7Fh

TEST_P(CommandTails, AreWrittenWithTheirFileControlBlocksAsDosDoes) {
    const auto tail = dos::MakeCommandTail(GetParam().words);
    // The filler shows up any byte from 5Ch to the carriage return that was left unwritten, the
    // zeros at 7Ch to 7Fh included.
    std::vector<uint8_t> prefix(256, 0xEE);
    const uint16_t ax = dos::WriteCommandTail(prefix, std::get<dos::CommandTail>(tail));
    const std::string expected = GetParam().prefix;
    EXPECT_EQ(std::string(prefix.begin() + 0x5C, prefix.begin() + 0x5C + expected.size()), expected);
    EXPECT_EQ(ax, GetParam().ax);
}

// The length byte counts the leading space but not the carriage return: " hello world" is 0Ch. The
// tail keeps its case, while the file control blocks hold capitals, cut to eight and three
// characters, with an asterisk spread as question marks to its field's end.
INSTANTIATE_TEST_SUITE_P(
    Words, CommandTails,
    ::testing::Values(
        Tail{{}, NoFile + NoFile + Unused + "\0\r"s, 0},
        Tail{{"hello", "world"},
             "\0HELLO      \0\0\0\0"s + "\0WORLD      \0\0\0\0"s + Unused + "\x0C hello world\r"s, 0},
        Tail{{"c:read.me", "*.t?t"},
             "\3READ    ME \0\0\0\0"s + "\0????????T?T\0\0\0\0"s + Unused + "\x10 c:read.me *.t?t\r"s, 0},
        Tail{{"a:x", "/q"}, "\1X          \0\0\0\0"s + NoFile + Unused + "\x07 a:x /q\r"s, 0x00FF},
        Tail{{"longername.text"}, "\0LONGERNATEX\0\0\0\0"s + NoFile + Unused + "\x10 longername.text\r"s, 0}));

TEST(CommandTails, LongerThanDosPassesAreRefused) {
    // With the leading space this is 126 characters, which from 81h puts the carriage return in
    // the prefix's last byte, FFh.
    EXPECT_TRUE(std::holds_alternative<dos::CommandTail>(dos::MakeCommandTail({std::string(125, 'x')})));
    EXPECT_EQ(std::get<std::string>(dos::MakeCommandTail({std::string(126, 'x')})),
              "the program's command tail is 127 characters; DOS passes 126 at most");
}

// The chain over 0100h paragraphs from segment 0010h, as a program that
// owns it all at the start.
class MemoryBlocksTest : public ::testing::Test {
protected:
    // Declared before blocks_, which is built on it. The chain ends before segment 0110h, byte
    // 1100h, and one more paragraph follows it.
    std::vector<uint8_t> memory_ = std::vector<uint8_t>(0x1100 + 16);
    dos::MemoryBlocks blocks_{memory_, 0x0010, 0x0110};
    static constexpr uint16_t Owner = 0x0011;
    void SetUp() override { blocks_.startWithOneBlock(Owner); }
    // The signature (M, or Z for the last block), the owner and the size in paragraphs without the
    // control block itself, both words low byte first.
    std::string controlBlock(uint16_t segment) const {
        return std::string(memory_.begin() + segment * 16, memory_.begin() + segment * 16 + 5);
    }
};

TEST_F(MemoryBlocksTest, ShrinkAllocateFreeAndResizeAsDosDoes) {
    EXPECT_EQ(controlBlock(0x10), "Z\x11\0\xFF\0"s);
    EXPECT_EQ(blocks_.allocate(1, Owner).error, dos::MemoryError::NotEnoughMemory);
    EXPECT_EQ(blocks_.resize(0x11, 0x20).error, dos::MemoryError::None);
    EXPECT_EQ(controlBlock(0x10), "M\x11\0\x20\0"s);
    // The new control block at 31h costs one paragraph: FFh - 20h - 1 = DEh.
    EXPECT_EQ(controlBlock(0x31), "Z\0\0\xDE\0"s);
    const auto largest = blocks_.allocate(0xFFFF, Owner);
    EXPECT_EQ(largest.error, dos::MemoryError::NotEnoughMemory);
    // A refused request still reports the largest block to be had.
    EXPECT_EQ(largest.value, 0xDE);
    const auto block = blocks_.allocate(0x10, Owner);
    EXPECT_EQ(block.error, dos::MemoryError::None);
    EXPECT_EQ(block.value, 0x32);
    EXPECT_EQ(blocks_.release(block.value).error, dos::MemoryError::None);
    EXPECT_EQ(blocks_.release(0x33).error, dos::MemoryError::InvalidBlock);
    // Growing past what follows makes the block as large as it can be.
    const auto grown = blocks_.resize(0x11, 0x1000);
    // The block grows despite the error. It takes in the released 10h, the CDh left behind them
    // and both control blocks: 20h + 1 + 10h + 1 + CDh = FFh.
    EXPECT_EQ(grown.error, dos::MemoryError::NotEnoughMemory);
    EXPECT_EQ(grown.value, 0xFF);
    EXPECT_EQ(controlBlock(0x10), "Z\x11\0\xFF\0"s);
}

TEST_F(MemoryBlocksTest, ADestroyedChainIsSaid) {
    // Neither M nor Z, so the chain cannot be followed, and the error differs from the one an
    // intact but full chain gives.
    memory_[0x10 * 16] = 'X';
    EXPECT_EQ(blocks_.allocate(1, Owner).error, dos::MemoryError::ChainDestroyed);
}

}  // namespace
