// The page's C++ side (web/page_run.cpp), run natively: for each PC of the
// table, its report, trace, samples and last picture are pcsim's for the
// same options (the picture as the very bytes of pcsim's PNG), and a second
// run starts afresh as a new process does.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "png_reading.h"
#include "program_run.h"

extern "C" {
// C linkage carries no parameter types, so a declaration here that disagrees with the definition
// still links and then passes wrong arguments; keep the two in step by hand.
void pcdemo_run(int monochrome, int memoryKb, int initialMode, int scale);
void pcdemo_render_sound();
const char* pcdemo_report();
int pcdemo_report_size();
const char* pcdemo_trace();
int pcdemo_trace_size();
const int16_t* pcdemo_samples();
int pcdemo_sample_count();
int pcdemo_frame_count();
int pcdemo_frame_width(int i);
int pcdemo_frame_height(int i);
const uint8_t* pcdemo_frame_pixels(int i);
int pcdemo_encode_picture();
const uint8_t* pcdemo_picture_png();
}

namespace {

using testing_support::ScratchFolder;

struct Choice {
    const char* name;
    bool monochrome;
    int memoryKb;
    int initialMode;  // -1: the adapter's own
    int scale;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Choice's namespace.
void PrintTo(const Choice& choice, std::ostream* out) { *out << choice.name; }

const Choice Choices[] = {
    {"Colour", false, 640, -1, 2},
    {"Monochrome", true, 640, -1, 2},
    {"Colour256KbFromMode7", false, 256, 7, 3},
    {"ColourAtScale1", false, 64, -1, 1},
};

// The file names are relative and the test reads them back from its scratch folder.
// Colour256KbFromMode7, for example, adds --display color --memory 256 --scale 3 --initial-mode 7.
std::vector<std::string> PcsimOptions(const Choice& choice) {
    std::vector<std::string> options{"--fast", "--trace", "t.txt", "--screen", "s.png", "--wav", "m.wav"};
    const auto add = [&options](const char* option, const std::string& value) {
        options.push_back(option);
        options.push_back(value);
    };
    add("--display", choice.monochrome ? "mono" : "color");
    add("--memory", std::to_string(choice.memoryKb));
    add("--scale", std::to_string(choice.scale));
    // A mode of -1 leaves the option out, so pcsim picks the mode itself.
    if (choice.initialMode >= 0) add("--initial-mode", std::to_string(choice.initialMode));
    return options;
}

// The last picture, as RGB.
std::vector<uint8_t> LastFrame(int& width, int& height) {
    // Needs a run that produced at least one frame: a count of 3 gives index 2.
    const int last = pcdemo_frame_count() - 1;
    width = pcdemo_frame_width(last);
    height = pcdemo_frame_height(last);
    const uint8_t* rgba = pcdemo_frame_pixels(last);
    std::vector<uint8_t> rgb;
    // Keeps three bytes of each four and drops the alpha: pixel 2 copies bytes 8 to 10 and skips
    // 11.
    for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), rgba + 4 * i, rgba + 4 * i + 3);
    return rgb;
}

class PageRun : public testing::TestWithParam<Choice> {};

TEST_P(PageRun, GivesPcsimsReportTraceSamplesAndPicture) {
    const Choice& choice = GetParam();
    const ScratchFolder folder;
    const auto pcsim = testing_support::RunPcsim(PcsimOptions(choice), folder);
    ASSERT_EQ(pcsim.status, 0) << pcsim.err;

    pcdemo_run(choice.monochrome, choice.memoryKb, choice.initialMode, choice.scale);  // the generator moves on
    pcdemo_run(choice.monochrome, choice.memoryKb, choice.initialMode, choice.scale);  // and starts afresh
    pcdemo_render_sound();

    EXPECT_EQ(std::string(pcdemo_report(), pcdemo_report_size()), pcsim.out);
    EXPECT_EQ(std::string(pcdemo_trace(), pcdemo_trace_size()), testing_support::FileBytes(folder / "t.txt"));
    const std::string wav = testing_support::FileBytes(folder / "m.wav");
    // A 44-byte header, then two bytes a sample: 1000 samples make 2044 bytes. It is an ASSERT
    // because the comparison below takes its length from the file and would otherwise read past
    // the samples.
    ASSERT_EQ(wav.size(), 44 + 2 * static_cast<std::size_t>(pcdemo_sample_count()));
    // WAV samples are little-endian, so comparing raw bytes needs a little-endian host.
    EXPECT_EQ(std::memcmp(wav.data() + 44, pcdemo_samples(), wav.size() - 44), 0);
    const tools::Picture picture = testing_support::ReadPng(folder / "s.png");
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> frame = LastFrame(width, height);
    // Both sizes must match before the memcmp, which reads width * height * 3 bytes from each
    // side.
    ASSERT_EQ(width, picture.width);
    ASSERT_EQ(height, picture.height);
    EXPECT_EQ(std::memcmp(frame.data(), picture.pixels.data(), frame.size()), 0);
    const int pngSize = pcdemo_encode_picture();
    // A plain == inside EXPECT_TRUE keeps a failure from printing both PNGs' binary bytes.
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(pcdemo_picture_png()), pngSize) ==
                testing_support::FileBytes(folder / "s.png"));
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Choices, PageRun, testing::ValuesIn(Choices),
                         [](const testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

}  // namespace
