/*
 * Turns a program kind and a seed into the bytes of a small DOS program. The random kind is plain
 * random bytes; the others join pieces of hand-encoded 16-bit x86 code and append a DOS exit.
 * Pieces go one after another into a single buffer, and addresses inside the code are worked out
 * from its current size. Every choice comes from one seeded generator, so adding, removing or
 * reordering a draw changes whatever a seed produces after it.
 */
#include "fuzz/dos_program/oracle/program_kinds.h"

#include <array>
#include <random>

namespace oracle {

namespace {

using Bytes = std::vector<uint8_t>;

// Good for one program: make() appends to code_ and never clears it.
class Maker {
public:
    Maker(ProgramKind kind, uint64_t seed) : kind_(kind), random_(seed) {}

    Bytes make() {
        if (kind_ == ProgramKind::Random) {
            // 1 to 48 bytes with no exit after them, so a run may go past the last one.
            Bytes bytes(1 + below(48));
            for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(below(256));
            return bytes;
        }
        const std::size_t pieces = 2 + below(12);
        for (std::size_t i = 0; i < pieces; ++i) piece();
        exit();
        return code_;
    }

private:
    // n must not be 0. The generator's output is fixed by the C++ standard, so the remainder is
    // the same with every library.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
    bool chance(uint32_t percent) { return below(100) < percent; }
    // The offset the next byte will have once loaded, as a .COM image starts at 100h: after 5
    // bytes it is 105h.
    uint16_t here() const { return static_cast<uint16_t>(0x100 + code_.size()); }

    void put(std::initializer_list<uint8_t> bytes) { code_.insert(code_.end(), bytes); }
    void word(uint16_t value) { put({static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}); }
    // Before an instruction: prefixes, for the prefixed kind.
    void instruction() {
        // The other kinds return before drawing anything.
        if (kind_ != ProgramKind::Prefixed || !chance(40)) return;
        static constexpr std::array<uint8_t, 11> prefixes = {0xF0, 0xF2, 0xF3, 0x26, 0x2E, 0x36,
                                                             0x3E, 0x64, 0x65, 0x66, 0x67};
        // Prefixes may repeat. 66h or 67h can change the instruction's length: 66h before B8h
        // makes its immediate four bytes, so it takes in two bytes of what follows.
        for (uint32_t n = 1 + below(3); n > 0; --n) put({prefixes[below(prefixes.size())]});
    }

    uint16_t segment() {
        // 1000h stands twice and so is drawn twice as often. 9FFFh is the last paragraph below
        // A0000h, so offsets from 10h up reach past conventional memory.
        static constexpr std::array<uint16_t, 10> segments = {0x1000, 0x1000, 0x2000, 0x9FFF, 0xA000,
                                                              0xB800, 0xBFFF, 0xF000, 0x0000, 0x1FFF};
        return chance(15) ? static_cast<uint16_t>(below(0x10000)) : segments[below(segments.size())];
    }
    uint16_t offset() {
        // Mostly edges: a word at FFFFh crosses the segment's end, and 0100h is the program's own
        // first byte.
        static constexpr std::array<uint16_t, 8> offsets = {0x0000, 0x0001, 0xFFFF, 0xFFFE, 0x0200, 0x8000, 0x0100, 0x7FFF};
        return chance(30) ? static_cast<uint16_t>(below(0x10000)) : offsets[below(offsets.size())];
    }

    void movImmediate() {
        instruction();
        put({static_cast<uint8_t>(0xB8 + below(8) % 8)});  // mov r16, imm16 (SP too, at times)
        word(offset());
    }
    void loadSegment() {
        instruction();
        put({0xB8});
        word(segment());
        instruction();
        static constexpr std::array<uint8_t, 4> toSegment = {0xC0, 0xD8, 0xD0, 0xE0};  // es, ds, ss, fs
        // ES or DS nine times in ten; otherwise any of the four. A new SS moves the stack for all
        // later pieces.
        put({0x8E, toSegment[below(chance(10) ? 4 : 2)]});
    }
    void memoryAccess() {
        instruction();
        static constexpr std::array<uint8_t, 6> opcodes = {0x8A, 0x8B, 0x88, 0x89, 0x00, 0x01};  // mov, add
        put({opcodes[below(opcodes.size())]});
        const uint8_t rm = static_cast<uint8_t>(below(8));
        // Never 3, which would name a register instead of memory.
        const uint8_t mod = static_cast<uint8_t>(below(3));
        put({static_cast<uint8_t>((mod << 6) | (below(8) << 3) | rm)});
        if (mod == 1) put({static_cast<uint8_t>(below(256))});
        // Mode 0 with rm 6 means a bare 16-bit address, not [bp]: 8B 1E 00 02 loads BX from 0200h.
        if (mod == 2 || (mod == 0 && rm == 6)) word(offset());
    }
    // Pushes and pops are not balanced, so SP drifts and popf can load whatever flags the stack
    // holds.
    void stackWork() {
        instruction();
        static constexpr std::array<uint8_t, 8> ops = {0x50, 0x53, 0x58, 0x5B, 0x9C, 0x9D, 0x60, 0x61};
        put({ops[below(ops.size())]});
    }
    void stringWork() {
        instruction();
        put({0xB9});  // mov cx, n
        word(static_cast<uint16_t>(chance(10) ? 0 : below(40)));
        if (chance(30)) put({0xFD});  // std
        instruction();
        if (chance(70)) put({chance(80) ? uint8_t{0xF3} : uint8_t{0xF2}});
        static constexpr std::array<uint8_t, 7> ops = {0xA4, 0xA5, 0xAA, 0xAB, 0xAC, 0xA6, 0xAE};
        put({ops[below(ops.size())]});
        // Undoes the std above, so later string instructions go upwards again.
        put({0xFC});  // cld
    }
    void countedLoop() {
        put({0xB9});
        // At least 1, because loop decrements before it tests: 0 would mean 65536 passes. The body
        // may still change CX.
        word(static_cast<uint16_t>(1 + below(30)));
        const uint16_t top = here();
        const std::size_t inner = 1 + below(3);
        for (std::size_t i = 0; i < inner; ++i) simplePiece();
        // The displacement counts from the end of the two-byte loop: top 103h and a 6-byte body
        // give 103h - 10Bh = -8, stored as F8h.
        const int distance = top - (here() + 2);
        if (distance < -128) return;
        put({0xE2, static_cast<uint8_t>(distance)});  // loop top
    }
    void port() {
        instruction();
        switch (below(5)) {
            case 0: put({0xE4, 0x61}); break;                 // in al, 61h
            case 1: put({0xB0, 0xB6, 0xE6, 0x43}); break;     // counter 2, mode 3
            case 2: put({0xB0, static_cast<uint8_t>(below(256)), 0xE6, 0x42}); break;
            case 3: put({0xB0, static_cast<uint8_t>(below(4)), 0xE6, 0x61}); break;
            default: put({0xBA, 0x61, 0x00, 0xEC}); break;    // mov dx, 61h; in al, dx
        }
    }
    void call() {
        switch (below(7)) {
            case 0: put({0xB4, 0x86, 0xB9, 0x00, 0x00, 0xBA}); word(static_cast<uint16_t>(below(3000))); put({0xCD, 0x15}); break;
            case 1: put({0xB4, 0x02, 0xB2, static_cast<uint8_t>('A' + below(26)), 0xCD, 0x21}); break;
            case 2: put({0xCD, 0x12}); break;
            case 3: put({0xB8, 0x04, 0x00, 0xCD, 0x10}); break;                 // mode 4
            // Columns to 329 and rows to 209 go slightly outside mode 4's 320 by 200.
            case 4: put({0xB8, 0x03, 0x0C, 0xB9}); word(static_cast<uint16_t>(below(330))); put({0xBA}); word(static_cast<uint16_t>(below(210))); put({0xCD, 0x10}); break;
            case 5: put({0xB4, 0x0F, 0xCD, 0x10}); break;
            default: {  // string output of the bytes that follow, up to a "$"
                put({0xBA});
                // Past this word (2), the mov and int (4) and the jmp (2): with BAh at 100h,
                // here() is 101h and the text is at 109h. The jmp skips its three bytes.
                word(static_cast<uint16_t>(here() + 2 + 4 + 2));
                put({0xB4, 0x09, 0xCD, 0x21, 0xEB, 0x03, 'o', 'k', '$'});
                break;
            }
        }
    }
    void fault() {
        instruction();
        switch (below(8)) {
            case 0: put({0x31, 0xC9, 0xF7, 0xF1}); break;        // div by zero
            case 1: put({0xF4}); break;                           // hlt
            case 2: put({0x0F, 0x0B}); break;                     // ud2
            case 3: put({0xCC}); break;                           // int3
            case 4: put({0xEA}); word(offset()); word(segment()); break;  // far jump
            case 5: put({0xCD, static_cast<uint8_t>(below(256))}); break;
            case 6: put({0xF0, 0x98}); break;                     // lock cbw
            default: put({0xFF, static_cast<uint8_t>(0xE8 + below(8))}); break;  // far jump through a register
        }
    }
    // Code copied to just below the segment's end, run there across it.
    void atTheSegmentsEnd() {
        const uint8_t length = static_cast<uint8_t>(1 + below(6));
        // mov si, data; mov di, FFFFh - length + 1 - k; mov cx, n; rep movsb; jmp there
        const uint16_t start = static_cast<uint16_t>(0x10000 - length - below(3));
        put({0xBE});
        const std::size_t data = code_.size();
        // Filled in below, once the data's address is known; data is an index because code_ may
        // reallocate as it grows.
        word(0);
        put({0xBF});
        word(start);
        put({0xB9});
        word(static_cast<uint16_t>(length + 8));
        put({0xF3, 0xA4});
        if (chance(50)) {  // and the segment's first bytes too
            put({0xC6, 0x06, 0x00, 0x00, static_cast<uint8_t>(below(256))});
        }
        const uint16_t after = static_cast<uint16_t>(here() + 3);
        put({0xE9});
        // Relative to the end of the three-byte jmp, modulo 64 KiB: FFFBh - 0130h = FECBh.
        word(static_cast<uint16_t>(start - after));
        const uint16_t at = here();
        code_[data] = static_cast<uint8_t>(at);
        code_[data + 1] = static_cast<uint8_t>(at >> 8);
        for (int i = 0; i < length + 8; ++i) code_.push_back(static_cast<uint8_t>(below(256)));
    }
    // Stores into the code itself: ahead of it, into the instruction
    // itself, into a loop's own immediate.
    void rewrite() {
        switch (below(4)) {
            case 0: {  // mov byte [here + k], imm
                // The store is 5 bytes long, so 0 to 4 hit the store itself and 5 to 11 what
                // follows, while DS equals CS.
                const uint16_t target = static_cast<uint16_t>(here() + below(12));
                put({0xC6, 0x06});
                word(target);
                put({static_cast<uint8_t>(chance(50) ? 0x90 : below(256))});
                break;
            }
            case 1: {  // L: add byte [L+1], 1 ... : the loop's first instruction rewrites itself
                put({0xB9});
                word(static_cast<uint16_t>(1 + below(20)));
                const uint16_t top = here();
                put({0x80, 0x06});
                // Offset 4 is the add's own immediate, so it doubles each pass: 1, 2, 4, up to
                // 80h, then 0.
                word(static_cast<uint16_t>(top + 4));
                put({0x01});
                put({0x40});  // inc ax
                put({0xE2, static_cast<uint8_t>(top - (here() + 2))});
                break;
            }
            case 2: {  // rep stosb over what follows
                put({0xB0, 0x90, 0xBF});
                // 5 is the rep stosb itself, 6 its second byte, and 7 the first byte after it.
                word(static_cast<uint16_t>(here() + 5 + below(6)));
                put({0xB9});
                word(static_cast<uint16_t>(below(8)));
                put({0xF3, 0xAA});
                break;
            }
            default: {  // mov al, imm; inc byte [that imm]; jmp back, a few times
                put({0xB9});
                word(static_cast<uint16_t>(1 + below(10)));
                const uint16_t top = here();
                put({0xB0, 0x00, 0xFE, 0x06});
                word(static_cast<uint16_t>(top + 1));
                put({0xE2, static_cast<uint8_t>(top - (here() + 2))});
                break;
            }
        }
    }

    // Pieces fit for a loop's body: none jumps, and each is at most 7 bytes with prefixes, so
    // three stay well within the 128 bytes loop can reach back.
    void simplePiece() {
        switch (below(4)) {
            case 0: movImmediate(); break;
            case 1: memoryAccess(); break;
            case 2: stackWork(); break;
            default: port(); break;
        }
    }
    void piece() {
        const uint32_t roll = below(100);
        // Takes the rolls of movImmediate and loadSegment and part of memoryAccess's, so in this
        // kind no loadSegment moves DS or ES away from the code.
        if (kind_ == ProgramKind::SelfModifying && roll < 35) return rewrite();
        if (roll < 15) return movImmediate();
        if (roll < 30) return loadSegment();
        if (roll < 45) return memoryAccess();
        if (roll < 52) return stackWork();
        if (roll < 60) return stringWork();
        if (roll < 67) return countedLoop();
        if (roll < 75) return port();
        if (roll < 85) return call();
        if (roll < 93) return fault();
        return atTheSegmentsEnd();
    }
    // AH = 4Ch ends the program, with a random exit code in AL.
    void exit() { put({0xB8, static_cast<uint8_t>(below(256)), 0x4C, 0xCD, 0x21}); }

    ProgramKind kind_;
    std::mt19937_64 random_;
    Bytes code_;
};

}  // namespace

std::string KindName(ProgramKind kind) {
    switch (kind) {
        case ProgramKind::Random: return "random";
        case ProgramKind::Structured: return "structured";
        case ProgramKind::SelfModifying: return "self-modifying";
        case ProgramKind::Prefixed: return "prefixed";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

std::vector<uint8_t> MakeProgram(ProgramKind kind, uint64_t seed) { return Maker(kind, seed).make(); }

}  // namespace oracle
