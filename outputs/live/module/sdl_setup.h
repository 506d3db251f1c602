// SDL's start for the module's two users, the sound device and the window,
// which start on different threads: SDL does not guard that itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace live {

// Starts the SDL subsystems of flags (SDL_INIT_AUDIO, SDL_INIT_VIDEO).
// Returns the reason when they cannot start, else "". SDL then stays up
// until the program ends: ending it frees less than it seems (SDL 2.26
// keeps some of its X11 and D-Bus memory), and the program ends soon after
// its window and its sound anyway.
std::string StartSdl(uint32_t flags);

// With no real device SDL falls back on drivers that reach nobody: video
// "offscreen" and "dummy", sound "dummy" and "disk". Such a driver counts
// only when the user names it in SDL's own variable (variable is
// SDL_VIDEODRIVER or SDL_AUDIODRIVER, a list separated by commas). True
// when driver is one of standIns and the user did not name it.
bool IsUnaskedStandIn(const char* driver, std::initializer_list<const char*> standIns, const char* variable);

// SDL's last error, never empty.
std::string SdlFailure();
// Copies a reason into a C buffer (terminated, at most size bytes).
void CopyReason(const std::string& reason, char* buffer, std::size_t size);

}  // namespace live
