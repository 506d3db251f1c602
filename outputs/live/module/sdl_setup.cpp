#include "sdl_setup.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>

namespace live {

namespace {

std::mutex starting;

}  // namespace

std::string StartSdl(uint32_t flags) {
    std::lock_guard lock(starting);
    // SDL must leave SIGINT and SIGTERM to the program: by default it turns
    // them into events that nobody here reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's surface as the window system's own pixels: no OpenGL
    // behind it, which would start a renderer and make the window again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(flags) != 0) return SdlFailure();
    return "";
}

std::string SdlFailure() {
    const std::string error = SDL_GetError();
    return error.empty() ? "SDL gave no reason" : error;
}

void CopyReason(const std::string& reason, char* buffer, std::size_t size) {
    if (size > 0) std::snprintf(buffer, size, "%s", reason.c_str());
}

}  // namespace live
