/*
 * Refuses every int 13h call with a bad-command status, in AH and in the status byte DL selects.
 */
#include "platform/sim/firmware/absent_devices.h"

namespace sim {

namespace {

constexpr uint8_t FirstFixedDisk = 0x80;

}  // namespace

Answer AbsentDevices::disk(pc::Registers& regs) {
    area_.setByte(regs.dl() < FirstFixedDisk ? bda::DisketteStatus : bda::FixedDiskStatus, BadCommand);
    regs.setAh(BadCommand);
    return Answer::Refused;
}

}  // namespace sim
