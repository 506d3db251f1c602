// pcdemo_live.so: the live sound device and the window, behind the one
// table the programs look up.
#include "outputs/live/live_interface.h"
#include "sound_device.h"
#include "window.h"

namespace {

constexpr LiveInterface Interface{
    LiveInterfaceVersion, &live::OpenSound, &live::StartSound, &live::CloseSound,
    &live::OpenWindow,    &live::ShowPicture, &live::WaitDismissed, &live::CloseWindow,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LiveInterface* pcdemo_live_interface(void) {
    return &Interface;
}
