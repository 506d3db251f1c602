// The video firmware (int 10h) of a colour or monochrome adapter's BIOS: a
// flat switch on AH, each function only turning registers into work on the
// adapter, its data-area state and its registers (written through the ports,
// as the BIOS does). Clipping and colour policy belong to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/pc.h"
#include "platform/sim/teletype.h"
#include "platform/sim/video_adapter.h"

namespace sim {

// What some services read beyond AX to DX: ES:BP, the string of function 13h.
struct CallExtras {
    uint16_t es = 0;
    uint16_t bp = 0;
};

class VideoServices {
public:
    // The firmware's own port writes, which nothing traces.
    using PortWriter = std::function<void(uint16_t port, uint8_t value)>;

    // The teletype's bell: the speaker sounded for a while.
    using Bell = std::function<void()>;

    VideoServices(VideoAdapter& video, Teletype& teletype, std::span<const uint8_t> memory, PortWriter out,
                  Bell bell)
        : video_(video), teletype_(teletype), memory_(memory), out_(std::move(out)), bell_(std::move(bell)) {}

    // Every function answers: those the adapter's BIOS lacks (the EGA's and
    // VGA's, 10h and up but 13h) return with the registers as they were.
    void call(pc::Registers& regs, const CallExtras& extras);

    // The teletype (function 0Eh), through which DOS writes its console too;
    // the bell character rings the bell.
    void teletype(uint8_t character, std::optional<uint8_t> colour = std::nullopt);

    // The mode set's port writes: the mode and colour registers and the
    // cursor, as after a mode set.
    void programRegisters();

    // The last mode set that the adapter could not show (ignored, as its
    // BIOS ignores it), and whether the last call was that mode set.
    std::optional<uint8_t> refusedMode() const { return refusedMode_; }
    bool lastCallRefusedAMode() const { return lastCallRefused_; }

private:
    void setMode(pc::Registers& regs);
    void setCursorShape(const pc::Registers& regs);
    void setCursor(const pc::Registers& regs);
    void readCursor(pc::Registers& regs) const;
    void selectPage(uint8_t page);
    void scroll(const pc::Registers& regs, bool up);
    void scrollText(const pc::Registers& regs, bool up);
    void scrollGraphics(const pc::Registers& regs, bool up);
    void readCharacter(pc::Registers& regs) const;
    void writeCharacters(const pc::Registers& regs, bool withAttribute);
    void setPalette(const pc::Registers& regs);
    void writeString(const pc::Registers& regs, const CallExtras& extras);
    void getState(pc::Registers& regs) const;

    void writeCrtc(uint8_t index, uint8_t value);
    void writeCursorAddress();
    uint8_t textPage(uint8_t page) const;
    uint8_t pagesOfMode() const;

    VideoAdapter& video_;
    Teletype& teletype_;
    std::span<const uint8_t> memory_;  // conventional memory, where strings are
    PortWriter out_;
    Bell bell_;
    std::optional<uint8_t> refusedMode_;
    bool lastCallRefused_ = false;
};

}  // namespace sim
