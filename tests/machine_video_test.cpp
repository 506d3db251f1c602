// Mode, cursor and memory size: what reaches the firmware and what comes back.
#include <gtest/gtest.h>

#include "simulated_pc_fixture.h"

namespace {

using VideoTest = SimulatedPcTest;

TEST_F(VideoTest, SetModePassesOnlyTheLowerEightBits) {
    // The upper byte has to be dropped because it would land in AH, which selects the int 10h
    // function. Passed whole, 0104h would ask for function 01h, the cursor's shape; cut to 04h it
    // leaves AH at 0, which sets the mode.
    SetMode(0x0104);
    SetMode(0x0007);
    const std::vector<std::string> expected = {
        "int 10h AX=0004 BX=0000 CX=0000 DX=0000 -> AX=0004 BX=0000 CX=0000 DX=0000",
        "int 10h AX=0007 BX=0000 CX=0000 DX=0000 -> AX=0007 BX=0000 CX=0000 DX=0000",
        "note: mode 07h (an MDA's) is not one the colour adapter shows: ignored, as its BIOS ignores it",
    };
    EXPECT_EQ(traceLines(), expected);
    EXPECT_EQ(pc_.video().mode(), 4);  // a colour adapter ignores mode 7
}

TEST_F(VideoTest, GetCursorAsksForThePageInTheLowerEightBits) {
    pc_.video().setCursor(0, {.row = 24, .column = 79});
    // Each variable starts at -1, a value none of the checks below accepts, so a result that is
    // left unwritten fails its check.
    Word row = -1, column = -1, start = -1, stop = -1;
    GetCursor(0x0100, row, column, start, stop);
    // Row and column come back packed in DX: 18h is 24 and 4Fh is 79. CX holds the cursor's first
    // and last lines, 06h and 07h. BX stays 0000 because page 0100h is cut to 00h.
    EXPECT_EQ(traceLines(), std::vector<std::string>{"int 10h AX=0300 BX=0000 CX=0000 DX=0000 "
                                                     "-> AX=0300 BX=0000 CX=0607 DX=184F"});
    EXPECT_EQ(row, 24);
    EXPECT_EQ(column, 79);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(stop, 7);
}

TEST_F(VideoTest, GetModeReportsModePageAndColumns) {
    Word page = -1, columns = -1;
    SetMode(4);
    EXPECT_EQ(GetMode(page, columns), 4);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(columns, 40);
}

// A var parameter passed twice ends with the routine's last write.
TEST_F(VideoTest, OneVariableForSeveralResultsKeepsTheLastWrite) {
    pc_.video().setCursor(0, {.row = 3, .column = 9});
    Word both = -1;
    GetMode(both, both);  // columns first, page last
    EXPECT_EQ(both, 0);
    Word all = -1;
    GetCursor(0, all, all, all, all);  // stop, start, column, row
    EXPECT_EQ(all, 3);
    Word rest = -1;
    Word row = -1;
    // With the row kept apart, the column is the last write to the shared variable, so 9 remains
    // and not the cursor's start or stop line.
    GetCursor(0, row, rest, rest, rest);
    EXPECT_EQ(rest, 9);
}

class ByteResultsTest : public SimulatedPcTest {
protected:
    // The mode comes from the configuration, so 255 is there to be read without a call to SetMode.
    ByteResultsTest() : SimulatedPcTest(sim::Config{.initialMode = 0xFF}) {}
};

// Firmware bytes arrive as 0..255, never sign-extended.
TEST_F(ByteResultsTest, ByteOf255ArrivesAs255) {
    // Both values have bit 7 set: as signed bytes, 255 would arrive as -1 and 200 as -56.
    pc_.video().setCursor(0, {.row = 255, .column = 200});
    Word page = -1, columns = -1;
    EXPECT_EQ(GetMode(page, columns), 255);
    Word row = -1, column = -1, start = -1, stop = -1;
    GetCursor(0, row, column, start, stop);
    EXPECT_EQ(row, 255);
    EXPECT_EQ(column, 200);
}

TEST_F(VideoTest, MemorySizeIsTheFirmwaresCount) {
    EXPECT_EQ(MemorySize(), 640);
    EXPECT_EQ(traceLines(), std::vector<std::string>{"int 12h AX=0000 BX=0000 CX=0000 DX=0000 "
                                                     "-> AX=0280 BX=0000 CX=0000 DX=0000"});
}

TEST(MemorySize, LargeCountsComeBackAsTheSameSixteenBits) {
    sim::SimulatedPc pc(sim::Config{.memoryKb = 65535});
    sim::CurrentPc installed(pc);
    // Word is signed, so 65535 comes back as -1; Unsigned reads the same sixteen bits as 65535
    // again.
    EXPECT_EQ(Unsigned(MemorySize()), 65535);
}

}  // namespace
