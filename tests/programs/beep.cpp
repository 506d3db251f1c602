// The README's own kind of program: the machine services in a .COM of its
// own, built with add_com_program and run under pcsim by the tests.
#include "machine/machine.h"

int main() {
    SetMode(4);
    for (Word x = 0; x < 200; ++x) Plot(x, x, 3);  // a diagonal in colour 3
    Tone(880, 50);
    return 0;  // the exit status
}
