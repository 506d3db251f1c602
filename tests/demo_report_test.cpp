// The demonstration's whole report, byte for byte, on the machines it meets.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "simulated_pc_fixture.h"

namespace {

// Forty throws, each a space and a digit, fill 80 characters before the line end. They are
// compared literally, so a change to the generator, its starting state or the number of draws
// before it breaks the report tests.
const std::string Dice =
    " 5 2 1 2 1 2 5 6 3 4 1 2 3 6 3 2 5 6 1 6 3 2 3 6 1 2 5 2 5 4 5 4 5 6 5 2 5 2 3 6\r\n";

std::string ReportHead(const std::string& cursorLine, const std::string& modeLine,
                       const std::string& memoryLine) {
    // The line ends leave one blank line after the cursor line, two after the mode line and one
    // after the memory line.
    return cursorLine + "\r\n\r\n" + modeLine + "\r\n\r\n\r\n" + memoryLine + "\r\n\r\n" +
           "Simulating a dice:\r\n" + Dice;
}

// Mode 4 has four colours, so the values repeat after 3: point (4,4) reads back 4 mod 4 = 0.
const std::string ColourReadBack =
    "Color at (0,0)=  0\r\nColor at (1,1)=  1\r\nColor at (2,2)=  2\r\n"
    "Color at (3,3)=  3\r\nColor at (4,4)=  0\r\n";

TEST_F(SimulatedPcTest, ColourReportIsExact) {
    RunDemonstration();
    EXPECT_EQ(console(), ReportHead("Cursor at row= 0 column= 0 start=  6 stop=  7",
                                    "Screen mode =  4  Page=  0 Number_of_column= 40",
                                    "Memory =  640KB") +
                             ColourReadBack);
}

TEST_F(MonochromePcTest, MonochromeReportRefusesGraphics) {
    RunDemonstration();
    EXPECT_EQ(console(), ReportHead("Cursor at row= 0 column= 0 start= 11 stop= 12",
                                    "Screen mode =  7  Page=  0 Number_of_column= 80",
                                    "Memory =  640KB") +
                             "Can not display graphics on the monochrome monitor\r\n");
    // The prefix stops after AH, so a pixel write (0Ch) or read (0Dh) is caught whatever colour AL
    // holds.
    EXPECT_TRUE(traceLines("int 10h AX=0C").empty());
    EXPECT_TRUE(traceLines("int 10h AX=0D").empty());
}

TEST_F(MonochromePcTest, MonochromeModeIsReselected) {
    RunDemonstration();
    const auto videoCalls = traceLines("int 10h");
    ASSERT_GE(videoCalls.size(), 2u);
    // The second video call must be function 00h, set mode, with AL = 7; the 15 characters
    // compared end just after AX.
    EXPECT_EQ(videoCalls[1].substr(0, 15), "int 10h AX=0007");
}

// The conversation with the PC in order: each character written, and each
// other call as "[int NNh]".
std::string Conversation(const std::vector<std::string>& trace) {
    std::string conversation;
    for (const std::string& line : trace) {
        // rfind with position 0 tests for a prefix. Function 02h writes the character in DL, so
        // the offset of 5 skips "DX=" and the two digits of DH: DX=0041 yields 41h, "A". The first
        // "DX=" on the line is the register as passed in, ahead of the results.
        if (line.rfind("int 21h AX=02", 0) == 0) {
            conversation += static_cast<char>(std::stoi(line.substr(line.find("DX=") + 5, 2), nullptr, 16));
        } else {
            // Seven characters cover the kind of access and its number, as in "int 10h" or "out
            // 43h", and drop the registers and data.
            conversation.append("[").append(line, 0, 7).append("]");
        }
    }
    return conversation;
}

// Every piece is on the console before the next call to the machine
// services: the memory size is asked for once "Memory =" is written, and a
// point is read back once its ")=" is.
TEST_F(SimulatedPcTest, PiecesAndCallsComeInTheirOrder) {
    RunDemonstration();
    std::string diagonal;
    // Each of the 200 points of the diagonal costs one video call, with no text between them.
    for (int point = 0; point < 200; ++point) diagonal += "[int 10h]";
    const std::string conversation = Conversation(traceLines());
    // The first write to port 43h starts the sound, so the comparison stops there and the melody's
    // port writes and waits stay out of it.
    EXPECT_EQ(conversation.substr(0, conversation.find("[out 43h]")),
              "[int 10h][int 10h][int 10h][int 10h]Cursor at row= 0 column= 0 start=  6 stop=  7\r\n\r\n"
              "Screen mode =  4  Page=  0 Number_of_column= 40\r\n\r\n\r\n"
              "Memory =[int 12h]  640KB\r\n\r\nSimulating a dice:\r\n" +
                  Dice + diagonal +
                  "Color at (0,0)=[int 10h]  0\r\nColor at (1,1)=[int 10h]  1\r\nColor at (2,2)=[int 10h]  2\r\n"
                  "Color at (3,3)=[int 10h]  3\r\nColor at (4,4)=[int 10h]  0\r\n");
}

struct MachineReport {
    sim::Config config;
    std::string memoryLine;
    std::string firstModeSet;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the memory line for a
// failing case instead of the struct's raw bytes.
void PrintTo(const MachineReport& report, std::ostream* out) { *out << report.memoryLine; }

class ReportOnMachine : public ::testing::TestWithParam<MachineReport> {};

// The PC is built here rather than taken from the fixture, because its configuration comes from
// the parameter.
TEST_P(ReportOnMachine, ReportsWhatTheFirmwareSays) {
    sim::SimulatedPc pc(GetParam().config);
    sim::CurrentPc installed(pc);
    sim::CollectingSink console;
    pc.setConsole(console);
    std::ostringstream trace;
    pc.startTrace(trace);
    // State outlives a single run, so it is reset to keep earlier tests in the same process from
    // affecting this one.
    State = MachineState{};
    RunDemonstration();
    pc.stopTrace();

    // The line ends on both sides make this match a whole line, so stray characters before or
    // after the size fail it.
    EXPECT_NE(console.bytes().find("\r\n" + GetParam().memoryLine + "\r\n"), std::string::npos)
        << console.bytes();
    // Skips the first trace line and takes 15 characters of the second, enough for "int 10h AX="
    // and four digits.
    const std::string setMode = trace.str().substr(trace.str().find('\n') + 1, 15);
    EXPECT_EQ(setMode, GetParam().firstModeSet);
}

// The size prints as a signed 16-bit number in a field of five: 40000 becomes 40000 - 65536 =
// -25536, whose six characters overflow the field, while 0 is padded with four spaces.
INSTANTIATE_TEST_SUITE_P(
    Machines, ReportOnMachine,
    ::testing::Values(
        MachineReport{sim::Config{.memoryKb = 1023}, "Memory = 1023KB", "int 10h AX=0004"},
        MachineReport{sim::Config{.memoryKb = 40000}, "Memory =-25536KB", "int 10h AX=0004"},
        MachineReport{sim::Config{.memoryKb = 0}, "Memory =    0KB", "int 10h AX=0004"},
        // Mode 7 with bit 7 set is not mode 7.
        MachineReport{sim::Config{.initialMode = 0x87}, "Memory =  640KB", "int 10h AX=0004"},
        MachineReport{sim::Config{.initialMode = 7}, "Memory =  640KB", "int 10h AX=0007"}));

// A colour adapter cannot show mode 7: after the re-selection it still
// reports its old mode, and the graphics section runs.
TEST(ReportOnColourStartingInMode7, GraphicsFollowTheModeReadBack) {
    sim::SimulatedPc pc(sim::Config{.initialMode = 7});
    sim::CurrentPc installed(pc);
    sim::CollectingSink console;
    pc.setConsole(console);
    State = MachineState{};
    RunDemonstration();
    // Only fragments are looked for here, so changes to the cursor line, memory line or dice do
    // not affect this test.
    EXPECT_NE(console.bytes().find("Screen mode =  7  Page=  0 Number_of_column= 80\r\n"),
              std::string::npos);
    EXPECT_NE(console.bytes().find("Can not display graphics on the monochrome monitor\r\n"),
              std::string::npos);
}

}  // namespace
