// The point routines' shared step: drop a point outside the clip window,
// else hand the pending write-pixel command to the firmware.
#pragma once

#include "machine.h"

void ClipDot(Word column, Word row);
