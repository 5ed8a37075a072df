// The sound, image and display services on a machine without their libraries: each answers as
// it does without a device, with a file it cannot read, or without a display, and nothing ends.
// The libraries are opened once per process, so each case runs in a process of its own in which
// every library fails to open; the same calls with the libraries there follow.
#include <sndfile.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/gui/bitmap.h"
#include "platform/gui/driver.h"
#include "platform/gui/wave.h"
#include "tests/support/scratch.h"
#include "tests/support/setenv.h"
#include "tests/support/syscallfault.h"
#include "tests/support/wavefile.h"

namespace {

std::string imageFixture() { return std::string(TL_TEST_DATA) + "/gui/rgb24.bmp"; }

bool noSoundDevice() { return gui::waveOutGetNumDevs() == 0; }

bool soundCannotOpen(const std::string& wave) {
    gui::MCIDEVICEID device = 1;
    return gui::mciOpenWave(wave.c_str(), &device) == gui::MCIERR_HARDWARE && device == 0;
}

bool imageNotRead() { return gui::Bitmap::Load(imageFixture().c_str()) == nullptr; }

bool displayNotOpened() {
    std::string error;
    return !gui::OpenX11Driver(error) && error == "cannot load libX11.so.6";
}

TEST(MissingLibraries, ServicesAnswerAsWithoutTheirDeviceFileOrDisplay) {
    tltest::ScratchDir dir;
    const std::string wave = dir / "tone.wav";
    ASSERT_TRUE(tltest::WriteWave(wave, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 800));
    // A device that opens wherever ALSA is: without the libraries it is still no device.
    const tltest::Setenv device("TOLVANE_SOUND_DEVICE", "null");
    const struct {
        const char* name;
        std::function<bool()> answers;
    } cases[] = {
        {"no sound device", noSoundDevice},
        {"a sound that cannot open", [&] { return soundCannotOpen(wave); }},
        {"an image that is not read", imageNotRead},
        {"a display that does not open", displayNotOpened},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                tltest::SyscallFault<&os::Syscalls::dlopen> missing;
                missing.FailFrom(1, ENOENT);
                const int code = c.answers() ? 0 : 1;
                // The child ran the test afresh into a folder of its own, which exit leaves.
                std::filesystem::remove_all(dir.Path());
                std::exit(code);
            },
            ::testing::ExitedWithCode(0), "");
    }

    // With the libraries.
    EXPECT_EQ(gui::waveOutGetNumDevs(), 1u);
    gui::MCIDEVICEID opened = 0;
    ASSERT_EQ(gui::mciOpenWave(wave.c_str(), &opened), 0u);
    EXPECT_EQ(gui::mciCloseWave(opened), 0u);
    EXPECT_NE(gui::Bitmap::Load(imageFixture().c_str()), nullptr);
    const tltest::Setenv noDisplay("DISPLAY", ":tolvane-none");
    std::string error;
    EXPECT_FALSE(gui::OpenX11Driver(error));
    EXPECT_NE(error.find("cannot open the X display"), std::string::npos) << error;
}

}  // namespace
