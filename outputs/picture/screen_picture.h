// The simulated display as a picture: what a PC monitor would show for the
// adapter's current mode and memory.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sim/video_adapter.h"

namespace tools {

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row from the top left

    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Which of the things that blink are shown: the cursor, and the characters
// whose attribute has bit 7 while the mode control register makes it blink.
// Both are on by default, as a still picture shows them.
struct BlinkPhase {
    bool cursor = true;
    bool characters = true;
};

// The screen as the adapter's registers show its memory: 320 x 200 or 640 x
// 200 points, text in 8 x 8 character cells from the 6845's start address,
// with the cursor at its address in its scan lines.
Picture CaptureScreen(const sim::VideoAdapter& video, BlinkPhase blink = {});

// Whether the screen has anything that blinks: a text mode's cursor with a
// line in the picture's cells, or a blinking character.
bool HasBlinking(const sim::VideoAdapter& video);

// Each point becomes scale x scale pixels; 640-point-wide screens also get
// rows twice as tall, so every mode keeps the monitor's shape.
Picture Enlarge(const Picture& screen, int scale);

}  // namespace tools
