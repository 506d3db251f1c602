// The 8259: priorities, the mask, the end of interrupt, its registers and
// its initialisation.
#include <gtest/gtest.h>

#include "platform/sim/devices/interrupt_controller.h"
#include "simulated_pc_fixture.h"

namespace {

using sim::InterruptController;

TEST(InterruptController, TheLowestLineComesFirstAndHoldsBackTheOthers) {
    InterruptController pic;
    pic.writePort(0x21, 0x00);
    pic.raise(1);
    pic.raise(0);
    EXPECT_EQ(pic.acknowledge(), 0x08);
    EXPECT_FALSE(pic.pendingVector());  // line 1 waits for line 0's end
    pic.writePort(0x20, 0x20);
    EXPECT_EQ(pic.pendingVector(), 0x09);
}

TEST(InterruptController, AHigherLineInterruptsALowerOneInService) {
    InterruptController pic;
    pic.writePort(0x21, 0x00);
    pic.raise(1);
    EXPECT_EQ(pic.acknowledge(), 0x09);
    pic.raise(0);
    EXPECT_EQ(pic.pendingVector(), 0x08);
}

TEST(InterruptController, AMaskedLineWaitsAndItsRequestStays) {
    InterruptController pic;
    EXPECT_EQ(pic.readPort(0x21), 0xB8);  // as the firmware leaves it
    pic.writePort(0x21, 0x01);
    pic.raise(0);
    EXPECT_FALSE(pic.pendingVector());
    pic.writePort(0x20, 0x0A);  // read the requests
    EXPECT_EQ(pic.readPort(0x20), 0x01);
    pic.writePort(0x21, 0x00);
    EXPECT_EQ(pic.acknowledge(), 0x08);
    pic.writePort(0x20, 0x0B);  // read what is in service
    EXPECT_EQ(pic.readPort(0x20), 0x01);
    pic.writePort(0x20, 0x60);  // specific end of line 0
    EXPECT_EQ(pic.readPort(0x20), 0x00);
}

TEST(InterruptController, InitialisationSetsTheVectorsAndClearsTheMask) {
    InterruptController pic;
    pic.writePort(0x20, 0x13);  // ICW1: alone, with an ICW4
    pic.writePort(0x21, 0x50);  // ICW2: vectors from 50h
    pic.writePort(0x21, 0x01);  // ICW4
    EXPECT_EQ(pic.readPort(0x21), 0x00);
    pic.writePort(0x21, 0xFD);  // the mask again
    pic.raise(1);
    EXPECT_EQ(pic.acknowledge(), 0x51);
}

TEST(InterruptController, TheSecondStartsAsTheAtsFirmwareLeavesIt) {
    InterruptController second(InterruptController::Role::Second);
    EXPECT_EQ(second.readPort(0xA1), 0x9D);
    second.writePort(0xA1, 0x00);
    second.raise(4);
    EXPECT_EQ(second.acknowledge(), 0x74);
    EXPECT_EQ(second.highestInService(), 4);
    second.writePort(0xA0, 0x20);
    EXPECT_EQ(second.highestInService(), std::nullopt);
}

// IRQ 8 to 15 through the cascade on IRQ 2: the vector is the second
// controller's, both hold the interrupt in service, and the ROM's handler
// (int 70h-77h) ends it on both.
struct CascadeCase {
    const char* name;
    uint8_t line;    // of the second controller
    uint8_t vector;  // its vector, from 70h
};

class Cascade : public SimulatedPcTest, public ::testing::WithParamInterface<CascadeCase> {};

TEST_P(Cascade, TheSecondControllersLineComesThroughLine2) {
    const CascadeCase& c = GetParam();
    EXPECT_EQ(pc_.inPort(0x21), 0xB8);
    EXPECT_EQ(pc_.inPort(0xA1), 0x9D);
    pc_.outPort(0xA1, 0x00);
    pc_.outPort(0x21, 0xFF);  // the first's other lines shut: the timer's tick stays out
    pc_.outPort(0x21, 0xFB);
    pc_.raiseSecondLine(c.line);
    EXPECT_EQ(pc_.pendingInterrupt(), c.vector);
    EXPECT_EQ(pc_.acknowledgeInterrupt(), c.vector);
    EXPECT_EQ(pc_.interruptController().inService(), 0x04);
    EXPECT_EQ(pc_.secondInterruptController().inService(), 1 << c.line);
    EXPECT_EQ(pc_.pendingInterrupt(), std::nullopt);
    const auto entry = pc_.memory().word(c.vector * 4u);
    EXPECT_EQ(pc_.memory().word(c.vector * 4u + 2), 0xF000);
    EXPECT_EQ(pc_.rom().escapeEndingAt(static_cast<uint16_t>(entry + 2))->work, sim::Rom::Work::EndOfInterrupt);
    pc_.endOfInterrupt();
    EXPECT_EQ(pc_.interruptController().inService(), 0x00);
    EXPECT_EQ(pc_.secondInterruptController().inService(), 0x00);
    EXPECT_EQ(traceLines(), (std::vector<std::string>{"in  21h B8", "in  A1h 9D", "out A1h 00", "out 21h FF",
                                                      "out 21h FB"}));
}

INSTANTIATE_TEST_SUITE_P(Lines, Cascade,
                         ::testing::Values(CascadeCase{"RealTimeClockIrq8", 0, 0x70},
                                           CascadeCase{"OldIrq2AsIrq9", 1, 0x71},
                                           CascadeCase{"MouseIrq12", 4, 0x74},
                                           CascadeCase{"CoprocessorIrq13", 5, 0x75},
                                           CascadeCase{"LastIrq15", 7, 0x77}),
                         [](const auto& info) { return std::string(info.param.name); });

// With its request gone before the processor takes it, the second
// controller answers as an 8259 does, with its line 7.
TEST_F(SimulatedPcTest, ASpuriousCascadeComesAsIrq15) {
    pc_.outPort(0xA1, 0x00);
    pc_.outPort(0x21, 0xFB);
    pc_.raiseSecondLine(3);
    EXPECT_EQ(pc_.pendingInterrupt(), 0x73);
    pc_.outPort(0xA1, 0xFF);
    EXPECT_EQ(pc_.pendingInterrupt(), 0x77);
    EXPECT_EQ(pc_.acknowledgeInterrupt(), 0x77);
}

}  // namespace
