#include "sdl_setup.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string_view>

namespace live {

namespace {

std::mutex starting;

// SDL compares driver names without regard to case.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && SDL_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool ListNames(std::string_view list, std::string_view name) {
    while (!list.empty()) {
        const std::size_t comma = std::min(list.find(','), list.size());
        if (SameName(list.substr(0, comma), name)) return true;
        list.remove_prefix(std::min(comma + 1, list.size()));
    }
    return false;
}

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

bool IsUnaskedStandIn(const char* driver, std::initializer_list<const char*> standIns, const char* variable) {
    if (!driver) return false;
    const bool standIn =
        std::any_of(standIns.begin(), standIns.end(), [&](const char* name) { return SameName(driver, name); });
    const char* asked = SDL_GetHint(variable);
    return standIn && !(asked && ListNames(asked, driver));
}

std::string SdlFailure() {
    const std::string error = SDL_GetError();
    return error.empty() ? "SDL gave no reason" : error;
}

void CopyReason(const std::string& reason, char* buffer, std::size_t size) {
    if (size > 0) std::snprintf(buffer, size, "%s", reason.c_str());
}

}  // namespace live
