// A window of the simulated display through SDL video, driven by a thread
// of its own: it answers the window system at once whatever the program
// does, and the program only hands it pictures.
#pragma once

#include "outputs/live/live_interface.h"

namespace live {

LiveModuleWindow* OpenWindow(const char* title, int refreshHz, LiveGoneFunction gone, LiveKeyFunction key,
                             void* context, int* usableWidth, int* usableHeight, char* reason, size_t reasonSize);
int ShowPicture(LiveModuleWindow* window, const uint8_t* rgb, int width, int height, char* reason,
                size_t reasonSize);
int WaitDismissed(LiveModuleWindow* window, int timeoutMs);
void CloseWindow(LiveModuleWindow* window);

}  // namespace live
