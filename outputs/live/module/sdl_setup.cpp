#include "sdl_setup.h"

#include <SDL.h>

#include <cstdio>

namespace live {

void PrepareSdl() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }

std::string SdlFailure() {
    const std::string error = SDL_GetError();
    return error.empty() ? "SDL gave no reason" : error;
}

void CopySdlError(char* reason, std::size_t size) {
    if (size > 0) std::snprintf(reason, size, "%s", SdlFailure().c_str());
}

}  // namespace live
