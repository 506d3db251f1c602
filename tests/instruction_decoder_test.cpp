// What the processor learns of a block's instructions without running them:
// their lengths and kinds, and where their memory operands point.
#include "cpu/instruction_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dos {

// Stands in namespace dos because gtest finds a printer by argument-dependent lookup in the
// namespace of the type. The range {0x300FE, 2} prints as 300feh+2; std::dec goes back in before
// the size, since the base sticks to the stream.
void PrintTo(const MemoryRange& range, std::ostream* out) {
    *out << std::hex << range.first << "h+" << std::dec << range.bytes;
}

}  // namespace dos

namespace {

using namespace std::string_literals;

// A view and not a copy, so the string must outlive the span. A temporary lasts to the end of the
// full expression, which is enough for a single call; a test that uses the span in later
// statements keeps its padded string in a variable.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// One instruction and what decoding it must yield. The far jump through a register and the time
// stamp read are expected with length 0: for them the kind is the answer, and no length is given.
struct Decoded {
    const char* name;
    std::string bytes;
    uint8_t length;
    dos::InstructionKind kind;
    bool movesCs;
    bool writesMemory;
};

void PrintTo(const Decoded& decoded, std::ostream* out) { *out << decoded.name; }

class Decoding : public ::testing::TestWithParam<Decoded> {};

// Fifteen zero bytes follow the instruction, as many as the longest x86 instruction has, so the
// decoder doesn't run out of input and the length has to come from the encoding. The near call E8
// 00 00 must give 3 although 18 bytes are there.
TEST_P(Decoding, GivesTheLengthAndWhatTheRunMustKnow) {
    const Decoded& expected = GetParam();
    const auto decoded = dos::DecodeInstruction(Bytes(expected.bytes + std::string(15, '\0')));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->length, expected.length);
    EXPECT_EQ(decoded->kind, expected.kind);
    EXPECT_EQ(decoded->movesCs, expected.movesCs);
    EXPECT_EQ(decoded->writesMemory, expected.writesMemory);
}

using dos::InstructionKind;

// The s suffix keeps the zero bytes: as a plain C string, E8 00 00 would end after its first byte.
// For 66 67 8B 04 88 the length is two prefixes, the opcode, ModRM and the SIB byte that 32-bit
// addressing brings in, 5 in all.
INSTANTIATE_TEST_SUITE_P(
    Instructions, Decoding,
    ::testing::Values(
        Decoded{"PushWritesTheStack", "\x50"s, 1, InstructionKind::Plain, false, true},
        Decoded{"MovsbWrites", "\xA4"s, 1, InstructionKind::Plain, false, true},
        Decoded{"CallWritesTheStack", "\xE8\x00\x00"s, 3, InstructionKind::Plain, false, true},
        Decoded{"LoadWritesNothing", "\x8B\x07"s, 2, InstructionKind::Plain, false, false},
        Decoded{"OperandAndAddressSizePrefixes", "\x66\x67\x8B\x04\x88"s, 5, InstructionKind::Plain, false, false},
        Decoded{"OutReachesAPort", "\xE6\x42"s, 2, InstructionKind::Port, false, false},
        Decoded{"RepOutsbReachesAPort", "\xF3\x6E"s, 2, InstructionKind::Port, false, false},
        Decoded{"InReachesAPort", "\xEC"s, 1, InstructionKind::Port, false, false},
        Decoded{"Hlt", "\xF4"s, 1, InstructionKind::Halt, false, false},
        Decoded{"FarJumpThroughARegister", "\xFF\xE9"s, 0, InstructionKind::FarThroughRegister, false, false},
        Decoded{"TimeStampRead", "\x66\x0F\x31"s, 0, InstructionKind::TimeStampRead, false, false},
        Decoded{"FarJumpMovesCs", "\xEA\x00\x00\x00\xF0"s, 5, InstructionKind::Plain, true, false},
        Decoded{"FarReturnMovesCs", "\xCB"s, 1, InstructionKind::Plain, true, false},
        Decoded{"IretMovesCs", "\xCF"s, 1, InstructionKind::Plain, true, false},
        Decoded{"Ud2IsAnInstruction", "\x0F\x0B"s, 2, InstructionKind::Plain, false, false}));

// Two ways to get no value: 0F 0A, which is no opcode even with bytes enough after it, and a lone
// prefix. The second goes in without padding, because zeros after 66h would complete an
// instruction.
TEST(Decoding, KnowsNoInstructionInBytesThatHoldNone) {
    EXPECT_FALSE(dos::DecodeInstruction(Bytes("\x0F\x0A"s + std::string(15, '\0'))).has_value());
    EXPECT_FALSE(dos::DecodeInstruction(Bytes("\x66"s)).has_value());  // cut short
}

// The ranges are linear addresses, segment times 16 plus offset, with a size in bytes. The flag
// reads chooses the side that is asked for, so an instruction that does both, such as movsb, has a
// row for each.
struct Access {
    const char* name;
    std::string bytes;
    bool reads;
    std::vector<dos::MemoryRange> ranges;
};

void PrintTo(const Access& access, std::ostream* out) { *out << access.name; }

// DS 1000h, ES 2000h, SS 3000h; BX FFF0h, ESI 50020h, DI 0007h, SP 0100h,
// EAX 12345h.
const dos::AddressRegisters Registers = {0x12345, 0xFFF0, 0, 0, 0x50020, 0x0007, 0, 0x0100,
                                         0x2000,  0x1000, 0x3000, 0x1000, 0, 0};

class Accesses : public ::testing::TestWithParam<Access> {};

// The expected ranges follow from Registers alone. A push of a word writes at 30000h + 0100h - 2 =
// 300FEh, while a pop reads at SP as it stands, 30100h.
TEST_P(Accesses, PointWhereTheRegistersSay) {
    const Access& expected = GetParam();
    EXPECT_EQ(dos::MemoryAccesses(Bytes(expected.bytes + std::string(15, '\0')), Registers, expected.reads),
              expected.ranges);
}

// ESI is 50020h so that movsb shows the 16-bit address size: only SI, 0020h, may count, which
// gives 10020h. With the prefix 67h the whole of EAX counts, and DS:12345h lies at 22345h, beyond
// the segment's 64 KB.
INSTANTIATE_TEST_SUITE_P(
    Operands, Accesses,
    ::testing::Values(
        Access{"PushWritesBelowTheStackPointer", "\x50"s, false, {{0x300FE, 2}}},
        Access{"PopReadsAtTheStackPointer", "\x58"s, true, {{0x30100, 2}}},
        Access{"MovsbReadsDsSi", "\xA4"s, true, {{0x10020, 1}}},
        Access{"MovsbWritesEsDi", "\xA4"s, false, {{0x20007, 1}}},
        // mov [bx+si+10h], al: FFF0h + 0020h + 10h wraps to 0020h.
        Access{"SixteenBitOffsetsWrap", "\x88\x40\x10"s, false, {{0x10020, 1}}},
        Access{"ThirtyTwoBitOffsetsDoNot", "\x67\x8A\x00"s, true, {{0x10000 + 0x12345, 1}}},
        Access{"SegmentOverride", "\x26\xA0\x00\x00"s, true, {{0x20000, 1}}},
        Access{"ALoadWritesNothing", "\x8A\x07"s, false, {}}));

struct Wrapping {
    const char* name;
    std::string bytes;
    // The segment's linear base and the operand's size; none: 0 bytes.
    uint32_t segmentBase;
    // Zero also says that the decoder's wrapsData must be false; segmentBase is then not compared.
    uint8_t operandBytes;
};

void PrintTo(const Wrapping& wrapping, std::ostream* out) { *out << wrapping.name; }

class WrappingOperands : public ::testing::TestWithParam<Wrapping> {};

// The decoder marks the instruction, and names the operand, only when a
// fixed offset runs past FFFFh.
TEST_P(WrappingOperands, AreFixedOffsetsPastTheSegmentsEnd) {
    // The result of DecodeInstruction is dereferenced below without a check, so a row here must
    // hold an instruction that the decoder knows.
    const Wrapping& expected = GetParam();
    const std::string padded = expected.bytes + std::string(15, '\0');
    const auto bytes = Bytes(padded);
    const auto operand = dos::WrappingOperandOf(bytes, Registers);
    EXPECT_EQ(dos::DecodeInstruction(bytes)->wrapsData, expected.operandBytes != 0);
    ASSERT_EQ(operand.has_value(), expected.operandBytes != 0);
    if (!operand) return;
    EXPECT_EQ(operand->segmentBase, expected.segmentBase);
    EXPECT_EQ(operand->bytes, expected.operandBytes);
}

// An operand wraps when offset plus size exceeds 10000h: a word at FFFFh or a double word at FFFDh
// does, a word at FFFEh ends exactly there and does not. Lea only computes the address, and
// [bx+FFFFh] depends on BX, so neither counts. The push of a word from memory is named for its DS
// operand, as its stack write at 00FEh stays inside.
INSTANTIATE_TEST_SUITE_P(
    Operands, WrappingOperands,
    ::testing::Values(
        Wrapping{"WordLoadAtFFFFh", "\xA1\xFF\xFF"s, 0x10000, 2},
        Wrapping{"WordStoreAtFFFFhThroughModRm", "\x89\x1E\xFF\xFF"s, 0x10000, 2},
        Wrapping{"DoubleWordAtFFFDh", "\x66\xA1\xFD\xFF"s, 0x10000, 4},
        Wrapping{"WithItsSegmentOverride", "\x26\xFF\x06\xFF\xFF"s, 0x20000, 2},
        Wrapping{"PushOfAWordAtFFFFh", "\xFF\x36\xFF\xFF"s, 0x10000, 2},
        Wrapping{"WordAtFFFEhStaysInside", "\xA1\xFE\xFF"s, 0, 0},
        Wrapping{"ByteAtFFFFhStaysInside", "\xA0\xFF\xFF"s, 0, 0},
        Wrapping{"AddressOnlyIsNoAccess", "\x8D\x06\xFF\xFF"s, 0, 0},
        Wrapping{"ThroughARegisterIsNotKnown", "\x8B\x87\xFF\xFF"s, 0, 0}));

// The stack's operand across FFFFh, SS = 3000h, from SP (BP for leave).
struct StackWrap {
    const char* name;
    std::string bytes;
    uint16_t sp, bp;
    uint16_t offset;       // of the operand, if it wraps
    uint8_t operandBytes;  // none: 0
};

void PrintTo(const StackWrap& wrap, std::ostream* out) { *out << wrap.name; }

class StackWraps : public ::testing::TestWithParam<StackWrap> {};

// Only SP and BP change in a copy of the shared registers; SS stays 3000h, hence the one segment
// base of 30000h. Whether such an operand wraps depends on SP at run time, so it shows in
// WrappingOperandOf, which gets the registers, and not in the decoded instruction.
TEST_P(StackWraps, AreTheStacksOperandsPastTheSegmentsEnd) {
    const StackWrap& expected = GetParam();
    dos::AddressRegisters registers = Registers;
    registers.esp = expected.sp;
    registers.ebp = expected.bp;
    const std::string padded = expected.bytes + std::string(15, '\0');
    const auto operand = dos::WrappingOperandOf(Bytes(padded), registers);
    EXPECT_FALSE(dos::DecodeInstruction(Bytes(padded))->wrapsData);  // no block is stepped for it always
    ASSERT_EQ(operand.has_value(), expected.operandBytes != 0);
    if (!operand) return;
    EXPECT_EQ(operand->segmentBase, 0x30000u);
    EXPECT_EQ(operand->offset, expected.offset);
    EXPECT_EQ(operand->bytes, expected.operandBytes);
}

// A push is judged at SP after the subtraction: SP 1 less 2 is FFFFh, and the word wraps; SP 2
// gives 0 and fits. A double word from SP 2 starts at FFFEh and runs two bytes past the end. A pop
// is judged at SP itself, and leave at BP, so its SP of 0100h has no say.
INSTANTIATE_TEST_SUITE_P(
    Operands, StackWraps,
    ::testing::Values(StackWrap{"PushWithSpOne", "\x50"s, 1, 0, 0xFFFF, 2},
                      StackWrap{"PushWithSpTwoStaysInside", "\x50"s, 2, 0, 0, 0},
                      StackWrap{"PopWithSpFFFFh", "\x58"s, 0xFFFF, 0, 0xFFFF, 2},
                      StackWrap{"PopWithSpFFFEhStaysInside", "\x58"s, 0xFFFE, 0, 0, 0},
                      StackWrap{"DoubleWordPushWithSpTwo", "\x66\x50"s, 2, 0, 0xFFFE, 4},
                      StackWrap{"DoubleWordPopWithSpFFFDh", "\x66\x58"s, 0xFFFD, 0, 0xFFFD, 4},
                      StackWrap{"CallWithSpOne", "\xE8\x00\x00"s, 1, 0, 0xFFFF, 2},
                      StackWrap{"RetWithSpFFFFh", "\xC3"s, 0xFFFF, 0, 0xFFFF, 2},
                      StackWrap{"PushfWithSpOne", "\x9C"s, 1, 0, 0xFFFF, 2},
                      StackWrap{"LeaveWithBpFFFFh", "\xC9"s, 0x100, 0xFFFF, 0xFFFF, 2}));

// What a block needs to know of an instruction's stack: SP's parity
// changes only through these.
struct StackEffect {
    const char* name;
    std::string bytes;
    // The two are independent: a push uses the stack and keeps SP's parity, mov sp, bp does the
    // opposite, and pop sp does both.
    bool usesStack, setsStackParity;
    // The registers that the new SP is taken from, as a bit mask; 0 when it comes from an
    // immediate, from memory or from SP itself.
    dos::RegisterFamilies stackFrom;
    bool wideStack;
};

void PrintTo(const StackEffect& effect, std::ostream* out) { *out << effect.name; }

class StackEffects : public ::testing::TestWithParam<StackEffect> {};

// The flags are compared singly, so that a failure names the one that is off.
TEST_P(StackEffects, AreMarked) {
    const StackEffect& expected = GetParam();
    const auto decoded = dos::DecodeInstruction(Bytes(expected.bytes + std::string(15, '\0')));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->usesStack, expected.usesStack);
    EXPECT_EQ(decoded->setsStackParity, expected.setsStackParity);
    EXPECT_EQ(decoded->stackFrom, expected.stackFrom);
    EXPECT_EQ(decoded->wideStack, expected.wideStack);
}

// One bit for each register, at the number the instruction encoding gives it: AX is 0 and BP is 5.
constexpr dos::RegisterFamilies Bp = 1u << 5;
constexpr dos::RegisterFamilies Ax = 1u << 0;

// Adding 4 to SP leaves odd or even as it was, subtracting 3 turns it over; likewise ret 4 and ret
// 3, whose own pop of 2 bytes changes nothing. A load of SP counts as setting the parity whatever
// the value, as with the immediate 1 or lss from memory.
INSTANTIATE_TEST_SUITE_P(
    Instructions, StackEffects,
    ::testing::Values(StackEffect{"Push", "\x50"s, true, false, 0, false},
                      StackEffect{"DoubleWordPush", "\x66\x50"s, true, false, 0, true},
                      StackEffect{"Iret", "\xCF"s, true, false, 0, false},
                      StackEffect{"IntNIsTheHooksToFrame", "\xCD\x21"s, false, false, 0, false},
                      StackEffect{"MovSpBp", "\x89\xEC"s, false, true, Bp, false},
                      StackEffect{"XchgAxSp", "\x94"s, false, true, Ax, false},
                      StackEffect{"MovSpImmediate", "\xBC\x01\x00"s, false, true, 0, false},
                      StackEffect{"AddSpEven", "\x83\xC4\x04"s, false, false, 0, false},
                      StackEffect{"SubSpOdd", "\x83\xEC\x03"s, false, true, 0, false},
                      StackEffect{"IncSp", "\x44"s, false, true, 0, false},
                      StackEffect{"PopSp", "\x5C"s, true, true, 0, false},
                      StackEffect{"Leave", "\xC9"s, true, true, Bp, false},
                      StackEffect{"RetEven", "\xC2\x04\x00"s, true, false, 0, false},
                      StackEffect{"RetOdd", "\xC2\x03\x00"s, true, true, 0, false},
                      StackEffect{"Lss", "\x0F\xB2\x26\x00\x01"s, false, true, 0, false},
                      StackEffect{"MovAxSpReadsOnly", "\x89\xE0"s, false, false, 0, false}));

// The opposite direction of stackFrom: stackTo names the register that receives SP. Both bytes of
// the instruction are there, so no padding is needed.
TEST(StackEffects, MovBpSpCopiesSp) { EXPECT_EQ(dos::DecodeInstruction(Bytes("\x89\xE5"s))->stackTo, Bp); }

}  // namespace
