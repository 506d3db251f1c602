// The one state block of the machine services.
#include "machine.h"

MachineState State;
