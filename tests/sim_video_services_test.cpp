// The video firmware's text services: cursor, pages, scrolling, characters
// with attributes, the teletype, strings and the palette, on the screen the
// PC starts with.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "simulated_pc_fixture.h"

namespace {

std::string Hex(uint8_t value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

class VideoServices : public SimulatedPcTest {
protected:
    pc::Registers call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                       sim::CallExtras extras = {}) {
        pc::Registers regs{ax, bx, cx, dx};
        EXPECT_EQ(pc_.interrupt(0x10, regs, extras), sim::Answer::Done);
        return regs;
    }
    uint8_t at(int row, int column, int byte = 0, uint8_t page = 0) {
        return pc_.video().textCell(page, row, column, byte);
    }
    std::string row(int r, int from, int count) {
        std::string text;
        for (int c = from; c < from + count; ++c) text += static_cast<char>(at(r, c));
        return text;
    }
    sim::CursorPosition cursor(uint8_t page = 0) { return pc_.video().cursor(page); }
};

TEST_F(VideoServices, DosTextShowsOnThePowerOnScreen) {
    for (char c : std::string("Hi")) {
        pc::Registers regs;
        regs.ax = 0x0200;
        regs.dx = static_cast<uint8_t>(c);
        pc_.interrupt(0x21, regs);
    }
    EXPECT_EQ(row(0, 0, 3), "Hi ");
    EXPECT_EQ(at(0, 0, 1), 0x07);
    EXPECT_EQ(cursor().column, 2);
}

TEST_F(VideoServices, TheCursorIsSetInTheDataAreaAndReadBack) {
    call(0x0200, 0x0300, 0, 0x0C28);  // page 3, row 12, column 40
    EXPECT_EQ(pc_.dataArea().word(0x56), 0x0C28);
    EXPECT_EQ(call(0x0300, 0x0300).dx, 0x0C28);
    call(0x0100, 0, 0x2000);  // shape 20h, 00h: no cursor
    EXPECT_EQ(pc_.dataArea().word(0x60), 0x2000);
}

TEST_F(VideoServices, CharactersGoOnIntoTheNextRowAndTheCursorStays) {
    call(0x0200, 0, 0, 0x014E);  // row 1, column 78
    call(0x0958, 0x001E, 3);     // 'X', attribute 1Eh, three times
    EXPECT_EQ(row(1, 78, 2) + row(2, 0, 2), "XXX ");
    EXPECT_EQ(at(2, 0, 1), 0x1E);
    EXPECT_EQ(cursor().column, 78);
    call(0x0A41, 0x0070, 1);  // 'A', its attribute kept
    EXPECT_EQ(at(1, 78), 'A');
    EXPECT_EQ(at(1, 78, 1), 0x1E);
    EXPECT_EQ(call(0x0800).ax, 0x1E41);
}

TEST_F(VideoServices, ScrollingMovesTheWindowAndBlanksWithTheAttribute) {
    for (int r = 0; r < 4; ++r) {
        call(0x0200, 0, 0, static_cast<uint16_t>(r << 8));
        call(static_cast<uint16_t>(0x0930 + r), 0x0007, 5);  // "0000", "1111", ... in columns 0 to 4
    }
    call(0x0601, 0x7000, 0x0001, 0x0302);  // up 1: rows 0-3, columns 1-2
    EXPECT_EQ(row(0, 0, 4), "0110");
    EXPECT_EQ(row(2, 0, 4), "2332");
    EXPECT_EQ(row(3, 0, 4), "3  3");
    EXPECT_EQ(at(3, 1, 1), 0x70);
    call(0x0702, 0x1F00, 0x0000, 0x0304);  // down 2: rows 0-3, columns 0-4
    EXPECT_EQ(row(0, 0, 5), "     ");
    EXPECT_EQ(row(2, 0, 5), "01100");
    call(0x0600, 0x0700, 0x0000, 0xFFFF);  // AL 0: the whole window, cut at the screen's edge
    EXPECT_EQ(row(24, 75, 5), "     ");
    EXPECT_EQ(row(2, 0, 5), "     ");
}

TEST_F(VideoServices, TheTeletypeMovesBacksUpAndScrolls) {
    call(0x0200, 0, 0, 0x1800);  // the last row
    for (uint8_t c : std::string("ab\bc\rd\ne")) call(static_cast<uint16_t>(0x0E00 | c));
    EXPECT_EQ(row(23, 0, 3), "dc ");  // scrolled up by the line feed
    EXPECT_EQ(row(24, 0, 3), " e ");
    EXPECT_EQ(cursor().row, 24);
    EXPECT_EQ(cursor().column, 2);
}

// The bell sounds 896 Hz for 31/64 s, as the IBM AT's BIOS rings it, and
// leaves port 61h's bits as they were; the cursor stays.
TEST_F(VideoServices, TheTeletypesBellRings) {
    call(0x0E07);
    const std::vector<sim::ToneSegment> sound = pc_.speakerTimeline();
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(sound[0].start, 0u);
    EXPECT_EQ(sound[0].end, 484375u);
    EXPECT_EQ(sound[0].count, 1331u);
    EXPECT_EQ(pc_.clock().now(), 484375u);
    EXPECT_EQ(pc_.inPort(0x61) & 0x0F, 0);
    EXPECT_EQ(cursor().column, 0);
}

TEST_F(VideoServices, AStringWithAttributesFromEsBp) {
    const std::string text = "O\x1FK\x2F";
    std::copy(text.begin(), text.end(), pc_.memory().bytes().begin() + 0x20000);
    call(0x1303, 0, 2, 0x0504, {0x2000, 0x0000});  // moves the cursor, with attributes
    EXPECT_EQ(row(5, 4, 2), "OK");
    EXPECT_EQ(at(5, 5, 1), 0x2F);
    EXPECT_EQ(cursor().column, 6);
    call(0x1300, 0x004E, 1, 0x0600, {0x2000, 0x0000});  // cursor kept, BL the attribute
    EXPECT_EQ(at(6, 0), 'O');
    EXPECT_EQ(at(6, 0, 1), 0x4E);
    EXPECT_EQ(cursor().row, 5);
}

// Function 13h writes on page BH with that page's cursor, in each of its
// four ways (AL), whichever page is shown; AL 4 and up, and CX 0, do
// nothing. "A\x1E" then "B\x2F" as characters (and attributes, AL 2 and 3)
// from DH,DL = 3,7 of the page; the page's cursor was 1,1 before.
struct StringCase {
    const char* name;
    uint8_t al, page;
    uint16_t count;
    bool written, attributesFromString, cursorMoves;
};

class WriteString : public VideoServices, public ::testing::WithParamInterface<StringCase> {};

TEST_P(WriteString, OnPageBhWithItsCursor) {
    const StringCase& c = GetParam();
    const std::string text = "A\x1E" "B\x2F";
    std::copy(text.begin(), text.end(), pc_.memory().bytes().begin() + 0x20000);
    call(0x0200, static_cast<uint16_t>(c.page << 8), 0, 0x0101);
    clearTrace();
    call(static_cast<uint16_t>(0x1300 | c.al), static_cast<uint16_t>(c.page << 8 | 0x4E), c.count, 0x0307,
         {0x2000, 0x0000});
    const std::string expected = c.attributesFromString ? "AB" : "A\x1E";
    std::string written;
    for (int i = 0; i < 2; ++i) written += static_cast<char>(at(3, 7 + i, 0, c.page));
    EXPECT_EQ(written, c.written ? expected : std::string("  "));
    if (c.written) {
        EXPECT_EQ(at(3, 7, 1, c.page), c.attributesFromString ? 0x1E : 0x4E);
    }
    const sim::CursorPosition after = cursor(c.page);
    EXPECT_EQ(after.row, c.cursorMoves ? 3 : 1);
    EXPECT_EQ(after.column, c.cursorMoves ? 9 : 1);
    if (c.page != 0) {
        EXPECT_EQ(row(3, 7, 2), "  ");  // the page shown is untouched
        EXPECT_EQ(cursor(0).column, 0);
    }
    // The CRTC shows page 0's cursor, whichever page was written.
    const sim::CursorPosition shown = cursor(0);
    EXPECT_EQ(pc_.video().registers().crtc.cursorAddress(), shown.row * 80 + shown.column);
    EXPECT_EQ(traceLines("int 10h AX=13"), (std::vector<std::string>{"int 10h AX=13" + Hex(c.al) + " BX=0" +
                                                                      Hex(c.page).substr(1) + "4E CX=000" +
                                                                      Hex(static_cast<uint8_t>(c.count)).substr(1) +
                                                                      " DX=0307 -> AX=13" + Hex(c.al) + " BX=0" +
                                                                      Hex(c.page).substr(1) + "4E CX=000" +
                                                                      Hex(static_cast<uint8_t>(c.count)).substr(1) +
                                                                      " DX=0307"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteString,
    ::testing::Values(StringCase{"CursorKeptAttributeInBl", 0x00, 0, 2, true, false, false},
                      StringCase{"CursorMovesAttributeInBl", 0x01, 0, 2, true, false, true},
                      StringCase{"CursorKeptAttributesInTheString", 0x02, 0, 2, true, true, false},
                      StringCase{"CursorMovesAttributesInTheString", 0x03, 0, 2, true, true, true},
                      StringCase{"OnPage2AttributeInBl", 0x01, 2, 2, true, false, true},
                      StringCase{"OnPage3AttributesInTheString", 0x03, 3, 2, true, true, true},
                      StringCase{"OnPage1CursorKept", 0x02, 1, 2, true, true, false},
                      StringCase{"Al4DoesNothing", 0x04, 0, 2, false, false, false},
                      StringCase{"NoCharactersDoNothing", 0x01, 2, 0, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoServices, PagesAreSelectedWithinTheMode) {
    call(0x0502);
    EXPECT_EQ(pc_.dataArea().byte(0x62), 2);
    EXPECT_EQ(pc_.dataArea().word(0x4E), 0x2000);
    call(0x0504);  // mode 3 has four pages
    EXPECT_EQ(pc_.dataArea().byte(0x62), 2);
    EXPECT_EQ(call(0x0F00).bh(), 2);
}

TEST_F(VideoServices, ThePaletteIsKeptWhereTheColourRegistersCopyIs) {
    call(0x0004);
    call(0x0B00, 0x0001);  // background blue; bit 4, the intensity, is BL's too
    EXPECT_EQ(pc_.dataArea().byte(0x66), 0x21);
    call(0x0B00, 0x0100);  // palette 0: green, red, brown
    EXPECT_EQ(pc_.dataArea().byte(0x66), 0x01);
}

// A CGA's BIOS has none of the EGA's and VGA's functions: they return with
// the registers as they were, so a program that asks for them sees no VGA.
TEST_F(VideoServices, TheEgasAndVgasFunctionsAnswerAsACgasBios) {
    // 1Ah (display combination: AL stays, not 1Ah), 12h (BL 10h: no EGA's
    // memory size), 11h (fonts), 10h (palette, blink), 1Bh (state), VESA.
    for (uint16_t ax : {0x1A00, 0x1200, 0x1130, 0x1100, 0x1010, 0x1003, 0x1B00, 0x1C00, 0x4F00}) {
        clearTrace();
        const pc::Registers regs = call(ax, 0x0010, 0x1234, 0x5678);
        EXPECT_EQ(regs.ax, ax);
        EXPECT_EQ(regs.bx, 0x0010);
        EXPECT_EQ(regs.cx, 0x1234);
        EXPECT_EQ(regs.dx, 0x5678);
        char line[80];
        std::snprintf(line, sizeof line, "int 10h AX=%04X BX=0010 CX=1234 DX=5678 -> AX=%04X BX=0010 CX=1234 DX=5678",
                      ax, ax);
        EXPECT_EQ(traceLines(), std::vector<std::string>{line});
    }
}

TEST_F(VideoServices, InGraphicsACharacterIsFoundByItsGlyph) {
    call(0x0004);
    call(0x0200, 0, 0, 0x0203);
    call(0x0941, 0x0002, 1);  // 'A' in colour 2
    EXPECT_EQ(call(0x0800).al(), 'A');
    call(0x0941, 0x0082, 1);  // the same by exclusive or: gone
    EXPECT_EQ(call(0x0800).al(), 0);
}

}  // namespace
