// The demonstration run and its sections.
#pragma once

#include "machine/machine.h"

// The monochrome adapter's only mode; anything else is taken as colour.
constexpr Word MonochromeMode = 7;

// The whole program: report, dice, graphics, melody. Returns when done.
void RunDemonstration();

void GraphicsSection();
void ScaleMelody();
