// The four console pieces: label, integer in a field, character, line end.
// Each character reaches the operating system at once; nothing is buffered.
#pragma once

#include "machine/machine.h"

void WriteLabel(const char* label);
void WriteInteger(Word value, Word width);
void WriteCharacter(char character);
void WriteLineEnd();
