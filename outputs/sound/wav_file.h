// WAV files of mono 16-bit PCM, through libsndfile, written as the samples
// come.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "outputs/file/output_file.h"
#include "outputs/sound/speaker_recording.h"

struct sf_private_tag;  // libsndfile's SNDFILE

namespace tools {

// libsndfile writes the header first and fills in its lengths at the end,
// seeking back. A file that cannot seek (a FIFO, a terminal) gets the whole
// WAV at the end instead, from an unnamed temporary file in $TMPDIR (else
// /tmp) that disappears with the program.
class WavWriter final : public SampleSink {
public:
    // A WAV's chunk lengths are 32-bit: the RIFF chunk holds 36 bytes of
    // header and then the samples, 12 h 25 min 39 s of them at 48 kHz.
    static constexpr int64_t MaxSamples = (int64_t{UINT32_MAX} - 36) / 2;

    WavWriter(OutputFile& file, int sampleRate);
    ~WavWriter() override;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Why the file cannot be written, found when it was made (such as no
    // temporary file for a FIFO), or "": known before any sample comes.
    const std::string& failure() const { return failure_; }
    int64_t capacity() const override { return MaxSamples; }
    bool write(std::span<const int16_t> samples) override;
    // Completes the WAV: an empty string on success, else the reason of the
    // first failure. The file is not committed here.
    std::string finish();

    struct Stream;  // where libsndfile's writes and seeks go

private:
    void fail(const std::string& reason);
    std::string sendSpool();

    OutputFile& file_;
    std::FILE* spool_ = nullptr;  // for a file that cannot seek
    std::unique_ptr<Stream> stream_;
    sf_private_tag* sound_ = nullptr;
    std::string failure_;
};

// Why a run's sound longer than MaxSamples is not written.
std::string WavTooLongReason(int sampleRate);

}  // namespace tools
