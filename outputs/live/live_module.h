// The live module (pcdemo_live.so), loaded on first use from the folder of
// the running program itself, never from a search path, and only when it
// is safe to: a run that needs neither a window nor live sound never loads
// SDL.
#pragma once

#include <string>

#include "outputs/live/live_interface.h"

namespace tools {

// The module's table; nullptr and the reason when it cannot be loaded or
// is refused (another user could have written it, or its table is not whole).
// Loads it once; it stays loaded until the program ends.
const LiveInterface* LoadLiveModule(std::string& reason);

}  // namespace tools
