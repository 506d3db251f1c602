// SDL's start for the module's two users, the sound device and the window,
// which start on different threads: SDL does not guard that itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace live {

// Starts the SDL subsystems of flags (SDL_INIT_AUDIO, SDL_INIT_VIDEO).
// Returns the reason when they cannot start, else "". SDL then stays up
// until the program ends: ending it frees less than it seems (SDL 2.26
// keeps some of its X11 and D-Bus memory), and the program ends soon after
// its window and its sound anyway.
std::string StartSdl(uint32_t flags);

// SDL's last error, never empty.
std::string SdlFailure();
// Copies a reason into a C buffer (terminated, at most size bytes).
void CopyReason(const std::string& reason, char* buffer, std::size_t size);

}  // namespace live
