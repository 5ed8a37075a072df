// The wave output device through ALSA's null and file devices: what a play writes is the WAV's
// samples in each encoding, a play with a window ends in its notice, and files, devices and
// device numbers that do not serve answer their errors quietly.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/gui/messages.h"
#include "platform/gui/wave.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/scratch.h"
#include "tests/support/setenv.h"
#include "tests/support/wavefile.h"

namespace {

using namespace guitest;

class Wave : public GuiTest {
protected:
    // The device writes into out.wav.
    std::string useFileDevice() {
        // Opening a wave looks for the device, so the setting has to be in place before
        // mciOpenWave. It is held in a member and lasts beyond this call for the rest of the test.
        out = dir / "out.wav";
        device = std::make_unique<tltest::Setenv>("TOLVANE_SOUND_DEVICE",
                                                  tltest::WaveFileDevice(out).c_str());
        return out;
    }

    // Waits for the sound notices of the window until there are count of them.
    std::vector<Seen> notices(HWND window, size_t count) {
        // The play ends in real time, so the wait goes by the steady clock and not the test's own.
        // After ten seconds it returns what there is; callers check the size, since the list can
        // be shorter than asked, or longer.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            pump();
            std::vector<Seen> got = of(window, {MM_MCINOTIFY});
            if (got.size() >= count || std::chrono::steady_clock::now() > end) return got;
            std::this_thread::yield();
        }
    }

    tltest::ScratchDir dir;
    std::string out;
    std::unique_ptr<tltest::Setenv> device;
};

TEST_F(Wave, PlayWritesTheSamplesOfEachEncoding) {
    struct Case {
        const char* name;
        int format;
        int channels;
        int rate;
    };
    const Case cases[] = {
        {"16-bit mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000},
        {"16-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050},
        {"8-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 11025},
        {"IMA ADPCM", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 8000},
        {"MS ADPCM", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 8000},
        {"mu-law", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000},
        {"A-law", SF_FORMAT_WAV | SF_FORMAT_ALAW, 1, 8000},
    };
    useFileDevice();
    const std::string in = dir / "in.wav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tltest::WriteWave(in, c.format, c.channels, c.rate, 3000));
        MCIDEVICEID id = 0;
        ASSERT_EQ(mciOpenWave(in.c_str(), &id), 0u);
        EXPECT_NE(id, 0u);
        // No window is given, so no notice tells of the end. The samples are complete after the
        // close only if the play has run to its end by the time it returns.
        EXPECT_EQ(mciPlayWave(id, 0), 0u);
        EXPECT_EQ(mciCloseWave(id), 0u);
        int channels = 0;
        int rate = 0;
        // Read after the close, when the device has finished its file. Both files are decoded to
        // 16-bit samples by the same function, which makes the compressed and 8-bit encodings
        // comparable.
        const std::vector<short> written = tltest::WaveSamples(out, &channels, &rate);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(written, tltest::WaveSamples(in));
    }
}

TEST_F(Wave, PlayWithAWindowPostsItsNoticeAtTheEnd) {
    useFileDevice();
    const HWND window = make(WS_POPUP, {0, 0, 10, 10});
    const std::string in = dir / "in.wav";
    ASSERT_TRUE(tltest::WriteWave(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 2000));
    MCIDEVICEID id = 0;
    ASSERT_EQ(mciOpenWave(in.c_str(), &id), 0u);
    ASSERT_EQ(mciPlayWave(id, window), 0u);
    const std::vector<Seen> got = notices(window, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(got[0].lParam, LPARAM(id));
    EXPECT_EQ(mciStopWave(id), 0u);
    EXPECT_EQ(mciCloseWave(id), 0u);
    EXPECT_EQ(tltest::WaveSamples(out), tltest::WaveSamples(in));
}

TEST_F(Wave, DeviceNumbersAreNotUsedTwice) {
    tltest::Setenv null("TOLVANE_SOUND_DEVICE", "null");
    const std::string in = dir / "in.wav";
    ASSERT_TRUE(tltest::WriteWave(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 100));
    MCIDEVICEID first = 0;
    MCIDEVICEID second = 0;
    ASSERT_EQ(mciOpenWave(in.c_str(), &first), 0u);
    ASSERT_EQ(mciCloseWave(first), 0u);
    // The first number is free again here, which is when reuse would happen. A stale number must
    // answer an error and not reach the second device.
    ASSERT_EQ(mciOpenWave(in.c_str(), &second), 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(mciPlayWave(first, 0), MCIERR_INVALID_DEVICE_ID);
    EXPECT_EQ(mciCloseWave(second), 0u);
}

TEST_F(Wave, WhatCannotServeAnswersItsError) {
    const std::string wav = dir / "in.wav";
    ASSERT_TRUE(tltest::WriteWave(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 100));
    const std::string text = dir / "text.wav";
    // The stream is a temporary, so the text is written and the file closed at the end of this
    // statement.
    std::ofstream(text) << "no sound in here";
    const std::string aiff = dir / "in.aiff";
    ASSERT_TRUE(tltest::WriteWave(aiff, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 8000, 100));
    struct Case {
        const char* name;
        const char* device;
        std::string file;
        uint32_t error;
    };
    const Case cases[] = {
        {"a missing file", "null", dir / "none.wav", MCIERR_FILE_NOT_FOUND},
        {"a folder", "null", dir.Path(), MCIERR_FILE_NOT_FOUND},
        {"a text", "null", text, MCIERR_INVALID_FILE},
        {"another sound format", "null", aiff, MCIERR_INVALID_FILE},
        {"a device that does not exist", "nosuchdevice", wav, MCIERR_HARDWARE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tltest::Setenv setting("TOLVANE_SOUND_DEVICE", c.device);
        // Starts at 7 so that the check below shows a failed open setting it to 0.
        MCIDEVICEID id = 7;
        EXPECT_EQ(mciOpenWave(c.file.c_str(), &id), c.error);
        EXPECT_EQ(id, 0u);
    }
    for (auto command : {mciPlayWave}) EXPECT_EQ(command(12345, 0), MCIERR_INVALID_DEVICE_ID);
    for (auto command : {mciStopWave, mciPauseWave, mciResumeWave, mciCloseWave}) {
        EXPECT_EQ(command(12345), MCIERR_INVALID_DEVICE_ID);
    }
}

TEST_F(Wave, AMissingDeviceIsNoDeviceAndSaysNothing) {
    {
        tltest::Setenv setting("TOLVANE_SOUND_DEVICE", "nosuchdevice");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(waveOutGetNumDevs(), 0u);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_STREQ(WaveDeviceName(), "nosuchdevice");
    }
    tltest::Setenv setting("TOLVANE_SOUND_DEVICE", "null");
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    tltest::Setenv empty("TOLVANE_SOUND_DEVICE", "");
    EXPECT_STREQ(WaveDeviceName(), "default");
}

TEST_F(Wave, PauseAndResumeWhilePlayingOrNot) {
    useFileDevice();
    const HWND window = make(WS_POPUP, {0, 0, 10, 10});
    const std::string in = dir / "in.wav";
    ASSERT_TRUE(tltest::WriteWave(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 4000));
    MCIDEVICEID id = 0;
    ASSERT_EQ(mciOpenWave(in.c_str(), &id), 0u);
    // Without a play, both still answer 0. Later, during a play, they may change neither the
    // notice nor the samples: nothing is lost or repeated around the pause.
    EXPECT_EQ(mciPauseWave(id), 0u);
    EXPECT_EQ(mciResumeWave(id), 0u);
    ASSERT_EQ(mciPlayWave(id, window), 0u);
    EXPECT_EQ(mciPauseWave(id), 0u);
    EXPECT_EQ(mciResumeWave(id), 0u);
    const std::vector<Seen> got = notices(window, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(mciCloseWave(id), 0u);
    EXPECT_EQ(tltest::WaveSamples(out), tltest::WaveSamples(in));
}

// The device writes into a pipe that is read only while the test lets it: a long sound cannot
// end while it is held, so a pause asked meanwhile holds the play for sure.
class HeldWave : public Wave {
protected:
    void SetUp() override {
        Wave::SetUp();
        pipe = dir / "pipe";
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        held = std::make_unique<tltest::Setenv>(
            "TOLVANE_SOUND_DEVICE", ("file:FILE=" + pipe + ",FORMAT=raw").c_str());
        // Opening a pipe for reading waits until something opens it for writing, so it is done in
        // the thread and SetUp is not held up.
        reader = std::thread([this] {
            const int fd = open(pipe.c_str(), O_RDONLY);
            char buffer[4096];
            for (;;) {
                {
                    std::unique_lock<std::mutex> hold(lock);
                    // The lock is given up before the read, which may wait long, so drain() is not
                    // held up by it. A read under way when draining turns false still finishes and
                    // takes up to 4096 bytes more.
                    go.wait(hold, [this] { return draining; });
                }
                if (fd < 0 || read(fd, buffer, sizeof buffer) <= 0) break;
            }
            if (fd >= 0) close(fd);
        });
        window = make(WS_POPUP, {0, 0, 10, 10});
        // 400000 samples at 8000 a second are 50 seconds and 800000 bytes, far more than a pipe
        // holds by default.
        ASSERT_TRUE(tltest::WriteWave(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 400000));
    }
    // The device goes, so the reader meets the end; one still waiting for a writer gets one.
    void TearDown() override {
        mciCloseWave(id);
        // A reader waiting on go would not see the end of the pipe, and the join would not return.
        drain(true);
        // O_NONBLOCK makes this fail at once when there is no reader, where a plain open would
        // wait. Closing it again lets the reader read 0 bytes and leave.
        const int unblock = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0) close(unblock);
        // A thread destroyed while joinable ends the program, and this one uses the lock and the
        // condition, which are destroyed before it. It is not joinable when SetUp stopped before
        // starting it.
        if (reader.joinable()) reader.join();
        held.reset();
        Wave::TearDown();
    }
    void drain(bool on) {
        {
            std::lock_guard<std::mutex> hold(lock);
            // Changed under the lock the reader waits with, so the wake-up cannot fall between its
            // check and its wait.
            draining = on;
        }
        go.notify_all();
    }

    std::string pipe;
    const std::string in = dir / "in.wav";
    std::unique_ptr<tltest::Setenv> held;
    std::thread reader;
    std::mutex lock;
    std::condition_variable go;
    bool draining = false;
    HWND window = 0;
    MCIDEVICEID id = 0;
};

TEST_F(HeldWave, AStopOrAPlayOverAPausedPlayEndsItWithItsNotice) {
    struct Case {
        const char* name;
        std::function<uint32_t(MCIDEVICEID)> command;
        uint32_t notice;
    };
    // Close comes last because the number is of no use after it.
    const Case cases[] = {
        {"stop", [](MCIDEVICEID id) { return mciStopWave(id); }, MCI_NOTIFY_ABORTED},
        {"play again", [this](MCIDEVICEID id) { return mciPlayWave(id, window); },
         MCI_NOTIFY_SUPERSEDED},
        {"close", [](MCIDEVICEID id) { return mciCloseWave(id); }, MCI_NOTIFY_ABORTED},
    };
    ASSERT_EQ(mciOpenWave(in.c_str(), &id), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left a play running, as playing again does. It is stopped and
        // its notice dropped, so got[0] belongs to this round.
        mciStopWave(id);
        pump();
        seen.clear();
        // The reader is held before the play starts, so the pipe fills and the play cannot end
        // before the pause is asked.
        drain(false);
        ASSERT_EQ(mciPlayWave(id, window), 0u);
        ASSERT_EQ(mciPauseWave(id), 0u);
        // The play goes on to its pause, which holds it.
        drain(true);
        EXPECT_EQ(c.command(id), 0u);
        const std::vector<Seen> got = notices(window, 1);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0].wParam, c.notice);
        EXPECT_EQ(got[0].lParam, LPARAM(id));
    }
}

}  // namespace
