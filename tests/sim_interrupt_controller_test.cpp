// The 8259: priorities, the mask, the end of interrupt, its registers and
// its initialisation.
#include <gtest/gtest.h>

#include "platform/sim/devices/interrupt_controller.h"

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

}  // namespace
