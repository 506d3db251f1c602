// Where the monitor's beam is at a moment of the virtual clock, for the
// adapters' status registers: a frame of lines, each of dots, at the
// adapter's dot clock, counted from time 0.
#pragma once

#include <cstdint>

namespace sim {

struct BeamTiming {
    // The dot clock, exactly: clockNumerator / clockDenominator dots a microsecond.
    uint64_t clockNumerator;
    uint64_t clockDenominator;
    uint32_t dotsPerLine;
    uint32_t linesPerFrame;
    uint32_t displayedDots;   // of each line, from its start
    uint32_t displayedLines;  // of each frame, from its start
    uint32_t verticalSyncLine;
    uint32_t verticalSyncLines;

    double lineRateHz() const;
    double frameRateHz() const;
};

// The colour adapter: 14.31818 MHz (315/22 MHz, four times the NTSC colour
// carrier), 912 dots a line (15.700 kHz), 262 lines a frame (59.92 Hz); 640
// of the dots and 200 of the lines are displayed, and the vertical sync
// lasts the 6845's 16 lines from line 224, as the BIOS programs it for
// 80-column text (the 40-column and graphics modes take the same times).
inline constexpr BeamTiming ColourBeam{315, 22, 912, 262, 640, 200, 224, 16};
// The monochrome adapter: 16.257 MHz, 882 dots a line (18.432 kHz), 370
// lines a frame (49.82 Hz); 720 dots and 350 lines displayed, the vertical
// sync from line 350.
inline constexpr BeamTiming MonochromeBeam{16257, 1000, 882, 370, 720, 350, 350, 16};

struct BeamPosition {
    uint64_t frame;
    uint32_t line;
    uint32_t dot;
};

BeamPosition BeamAt(const BeamTiming& timing, uint64_t microseconds);

inline bool InDisplayedArea(const BeamTiming& timing, const BeamPosition& at) {
    return at.line < timing.displayedLines && at.dot < timing.displayedDots;
}
inline bool InVerticalSync(const BeamTiming& timing, const BeamPosition& at) {
    return at.line >= timing.verticalSyncLine && at.line < timing.verticalSyncLine + timing.verticalSyncLines;
}

}  // namespace sim
