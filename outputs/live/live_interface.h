// The boundary between the programs and the live module (pcdemo_live.so),
// the only code that talks to SDL: a sound device and a window of the
// display. The module is loaded only by real-time runs. Everything that
// crosses is plain data and C functions, so the module and the program may
// each carry their own C++ run-time library.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Fills samples (mono, 16-bit, at the rate the device was opened with).
// Called on the device's own thread; it must not throw.
typedef void (*LiveRenderFunction)(void* context, int16_t* samples, int count);
// Called on the window's own thread when the window goes while the program
// still has it: reason is null when the user closed it, else why it went
// (its display went away). It must return at once and must not call into
// the module.
typedef void (*LiveGoneFunction)(void* context, const char* reason);
// Called on the window's own thread with each byte of a key's PC scan
// codes (set 1: make and break codes, E0h prefixes as bytes of their own)
// as the key is pressed, held or released in the window, until the window
// is first waited on to be dismissed. It must return at once and must not
// call into the module.
typedef void (*LiveKeyFunction)(void* context, uint8_t scan_code);

struct LiveModuleSound;
struct LiveModuleWindow;

struct LiveInterface {
    int version;  // LiveInterfaceVersion

    // A paused device, or null with the reason written to reason (at most
    // reason_size bytes, terminated). Prints nothing.
    LiveModuleSound* (*open_sound)(int sample_rate, int buffer_samples, LiveRenderFunction render, void* context,
                                   char* reason, size_t reason_size);
    void (*start_sound)(LiveModuleSound* device);
    void (*close_sound)(LiveModuleSound* device);

    // A window of the display on a screen a person can see, made with the
    // first picture; or null with the reason. The size of the screen's
    // usable part (without panels and docks) goes to usable_width and
    // usable_height. Shows at most refresh_hz pictures a second. Its keys go
    // to key, and none of them closes it.
    LiveModuleWindow* (*open_window)(const char* title, int refresh_hz, LiveGoneFunction gone, LiveKeyFunction key,
                                     void* context, int* usable_width, int* usable_height, char* reason,
                                     size_t reason_size);
    // Copies the picture (RGB, 3 bytes a pixel, row by row from the top
    // left); the window takes its size, centred on the usable screen. The
    // first call returns once the window is made. Returns 1 while there is
    // a window, 0 with the reason when there is none: it could not be made,
    // or it has gone with its display.
    int (*show_picture)(LiveModuleWindow* window, const uint8_t* rgb, int width, int height, char* reason,
                        size_t reason_size);
    // Waits up to timeout_ms for the window to be dismissed: closed, a key
    // pressed since the first call, or gone with its display. Returns 1
    // once it has been. From the first call on, keys dismiss the window and
    // no longer go to key.
    int (*wait_dismissed)(LiveModuleWindow* window, int timeout_ms);
    void (*close_window)(LiveModuleWindow* window);
};

enum { LiveInterfaceVersion = 4 };

// The module's one exported symbol.
const LiveInterface* pcdemo_live_interface(void);
}
