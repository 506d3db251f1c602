// The host's audio device through SDL, fed by a render function.
#pragma once

#include "outputs/live/live_interface.h"

namespace live {

LiveModuleSound* OpenSound(int sampleRate, int bufferSamples, LiveRenderFunction render, void* context,
                           char* reason, size_t reasonSize);
void StartSound(LiveModuleSound* device);
void CloseSound(LiveModuleSound* device);

}  // namespace live
