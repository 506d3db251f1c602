// The demonstration's variables, static for the whole run.
#pragma once

#include "machine/machine.h"

extern Word Mode;
extern Word Page;
extern Word Number_of_column;
extern Word Row;
extern Word Column;
extern Word Start;
extern Word Stop;
extern Word Dice;
extern Word Index;
