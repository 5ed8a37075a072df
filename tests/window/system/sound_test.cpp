// The sound player through ALSA's file device: what it plays is the WAV's samples; queued
// sounds play in order and each sends its event when it goes; a request without the queue
// flag ends the sound before it; a looping sound starts again; a late notice of a closed
// device changes nothing; requests that cannot be served fail with their codes.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "base/core/args.h"
#include "base/core/syslog.h"
#include "platform/gui/messages.h"
#include "platform/gui/wave.h"
#include "tests/support/scratch.h"
#include "tests/support/setenv.h"
#include "tests/support/wavefile.h"
#include "tests/window/system/apptest.h"

namespace {

// Every event that reached it, as code and argument; then does what the test asks, if any.
class SoundListener : public CReceiver {
public:
    bool OnEvent(CEvent* event) override {
        // The event is recorded before the callback runs. A callback may start or end sounds, and
        // the events this sends are then listed after the one that caused them.
        heard.emplace_back(event->What(), event->GetArg());
        if (then) then(event->What());
        return true;
    }
    std::vector<std::pair<uint32_t, uintptr_t>> heard;
    std::function<void(uint32_t)> then;
};

using Heard = std::vector<std::pair<uint32_t, uintptr_t>>;

class Sound : public wdtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        out = dir / "out.wav";
        // The setting is in place before the test asks for the sound player, and sends what it
        // plays into the file out, where the samples can be read back.
        device = std::make_unique<tltest::Setenv>("TOLVANE_SOUND_DEVICE",
                                                  tltest::WaveFileDevice(out).c_str());
        main = new CWindow(app, new CRect(10, 10, 80, 60), WDW_POPUP, "main");
        main->Open();
        app->SetMainWindow(main);
        sound = app->Sound();
        ASSERT_TRUE(sound);
        // The three files are written with different arguments, so the samples found in out tell
        // which sound was played last.
        ASSERT_TRUE(tltest::WriteWave(pcm, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 1500));
        ASSERT_TRUE(tltest::WriteWave(adpcm, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 11025, 2000));
        ASSERT_TRUE(tltest::WriteWave(longer, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 2500));
    }

    void TearDown() override {
        // The test's references go before the application is taken down. The device setting goes
        // last, so it still holds for anything that happens to the sound player until then.
        sound = nullptr;
        main = nullptr;
        AppTest::TearDown();
        device.reset();
    }

    bool play(const std::string& name, uint16_t flags, int16_t code, uint32_t arg = 0) {
        return sound->PlaySoundA(listener, name.c_str(), "", 0, flags, code, arg);
    }

    // Runs the loop until no sound plays; false when one still does after a long while.
    bool awaitQuiet() {
        // After ten seconds the wait gives up, so a sound that never ends makes the test fail
        // instead of hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (sound->SoundPlaying()) {
            if (std::chrono::steady_clock::now() > end) return false;
            step();
        }
        return true;
    }

    // One turn of the loop, when something waits; else the time slice goes.
    void step() {
        gui::MSG msg;
        // The message is only looked at and stays in the queue for the loop to fetch. GetEvent()
        // is called just when something waits, so the callers' time limits are checked again on
        // every turn.
        if (CEvent::Pending() || gui::PeekMessage(&msg, 0, 0, 0, gui::PM_NOREMOVE)) {
            if (loop->GetEvent()) loop->OnEvent();
        } else {
            std::this_thread::yield();
        }
    }

    // The main window told of the end of a device's sound, as the device tells it.
    void notice(uint32_t code, uint32_t device) {
        // The message is sent, not posted, so its effects can be checked as soon as this returns.
        // The parameter is the number of a sound device and hides the fixture's member of the same
        // name, which is the environment setting.
        gui::SendMessage(main->GetWindowPtr(), gui::MM_MCINOTIFY, code, device);
    }

    // The scratch folder must stay declared ahead of the file names: members are initialised in
    // order of declaration, and the names are built from it.
    tltest::ScratchDir dir;
    std::string out;
    const std::string pcm = dir / "pcm.wav";
    const std::string adpcm = dir / "adpcm.wav";
    const std::string longer = dir / "longer.wav";
    std::unique_ptr<tltest::Setenv> device;
    TPtr<CWindow> main;
    TPtr<CSound> sound;
    TPtr<SoundListener> listener{new SoundListener};
};

TEST_F(Sound, WhatIsPlayedIsTheWavesSamples) {
    struct Case {
        const char* name;
        std::string file;
        uint16_t flags;
        // The null device, which keeps nothing: only the event tells that it played.
        bool null;
    };
    const Case cases[] = {
        {"PCM, waiting", pcm, sndSync, false},
        {"PCM, told at the end", pcm, sndAsync, false},
        {"ADPCM, waiting", adpcm, sndSync, false},
        {"ADPCM, told at the end", adpcm, sndAsync, false},
        {"PCM on the null device", pcm, sndAsync, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener->heard.clear();
        // The output of the case before is deleted, so it cannot pass for this one's. The null
        // device leaves no file at all, which reads back as no samples.
        std::filesystem::remove(out);
        std::unique_ptr<tltest::Setenv> null;
        // This second setting lies over the fixture's and lasts for this case only.
        if (c.null) null = std::make_unique<tltest::Setenv>("TOLVANE_SOUND_DEVICE", "null");
        ASSERT_TRUE(play(c.file, c.flags, 0x2001, 77));
        EXPECT_EQ(sound->Error(), 0u);
        ASSERT_TRUE(awaitQuiet());
        EXPECT_EQ(sound->Device(), CSound::noDevice);
        // The event carries the request's own code and argument, and comes exactly once, also when
        // the call itself waited for the end.
        EXPECT_EQ(listener->heard, (Heard{{0x2001, 77}}));
        EXPECT_EQ(tltest::WaveSamples(out), c.null ? std::vector<short>{}
                                                   : tltest::WaveSamples(c.file));
    }
}

TEST_F(Sound, QueuedSoundsPlayInOrderEachSendingItsEvent) {
    ASSERT_TRUE(play(pcm, sndAsync, 0x2001));
    ASSERT_TRUE(play(adpcm, sndAsync | sndQueue, 0x2002));
    ASSERT_TRUE(play(longer, sndAsync | sndQueue, 0x2003));
    // The sound being played is not part of the queue, so three requests leave two waiting.
    EXPECT_EQ(sound->Queue()->Length(), 2);
    EXPECT_TRUE(listener->heard.empty());
    ASSERT_TRUE(awaitQuiet());
    EXPECT_EQ(listener->heard, (Heard{{0x2001, 0}, {0x2002, 0}, {0x2003, 0}}));
    // The file holds the last sound alone, not all three in a row.
    EXPECT_EQ(tltest::WaveSamples(out), tltest::WaveSamples(longer));
}

TEST_F(Sound, ARequestWithoutTheQueueFlagEndsTheSoundsBefore) {
    ASSERT_TRUE(play(pcm, sndAsync, 0x2001));
    ASSERT_TRUE(play(adpcm, sndAsync | sndQueue, 0x2002));
    const uint32_t first = sound->Device();
    ASSERT_TRUE(play(longer, sndAsync, 0x2003));
    // The waiting sound goes first and then the one being played, so 0x2002 is heard before
    // 0x2001. Both events arrive before the call returns.
    EXPECT_EQ(listener->heard, (Heard{{0x2002, 0}, {0x2001, 0}}));
    EXPECT_EQ(sound->Queue()->Length(), 0);
    // The first device's end may still be on its way: it does not end the new sound.
    notice(gui::MCI_NOTIFY_SUCCESSFUL, first);
    EXPECT_TRUE(sound->SoundPlaying());
    EXPECT_EQ(listener->heard.size(), 2u);
    ASSERT_TRUE(awaitQuiet());
    EXPECT_EQ(listener->heard.back(), std::make_pair(uint32_t(0x2003), uintptr_t(0)));
    EXPECT_EQ(tltest::WaveSamples(out), tltest::WaveSamples(longer));
}

TEST_F(Sound, ALoopingSoundStartsAgainUntilStopped) {
    ASSERT_TRUE(play(pcm, sndLoop, 0x2001));
    std::vector<uint32_t> devices{sound->Device()};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (devices.size() < 4 && std::chrono::steady_clock::now() < end) {
        step();
        // Each round of the loop opens a new device, so a changed number marks a restart. Four
        // different entries mean three restarts.
        if (sound->Device() != devices.back()) devices.push_back(sound->Device());
    }
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_TRUE(sound->SoundPlaying());
    EXPECT_TRUE(listener->heard.empty());
    sound->StopSound(true);
    EXPECT_FALSE(sound->SoundPlaying());
    // The restarts sent nothing; the one event comes when the sound is stopped.
    EXPECT_EQ(listener->heard, (Heard{{0x2001, 0}}));
}

TEST_F(Sound, RequestsThatCannotBeServedFail) {
    const std::string text = dir / "text.wav";
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before anything tries to play it.
    std::ofstream(text) << "no sound in here";
    struct Case {
        const char* name;
        const char* device;
        const char* file;
        uint32_t error;
        // Whether the request's own event goes out (the item was made and let go).
        bool event;
    };
    const std::string missing = dir / "missing.wav";
    // The first three requests fail before an item exists, so no event goes out. The last two fail
    // on the file itself, when the item has been made, and letting it go sends its event. An MCI
    // error is reported as its code plus 1000.
    const Case cases[] = {
        {"an empty name", nullptr, "", errFileNotFound, false},
        {"no name", nullptr, nullptr, errFileNotFound, false},
        {"a device that cannot open", "nosuchdevice", pcm.c_str(), errNoWaveDevice, false},
        {"a missing file", nullptr, missing.c_str(), errFileNotFound, true},
        {"no WAV file", nullptr, text.c_str(), gui::MCIERR_INVALID_FILE + 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener->heard.clear();
        std::unique_ptr<tltest::Setenv> setting;
        if (c.device) setting = std::make_unique<tltest::Setenv>("TOLVANE_SOUND_DEVICE", c.device);
        // The helper play() takes a std::string and could not pass on a null name, so the player
        // is called directly.
        EXPECT_FALSE(sound->PlaySoundA(listener, c.file, "", 0, sndAsync | sndQueue, 0x2009, 0));
        EXPECT_EQ(sound->Error(), c.error);
        EXPECT_FALSE(sound->SoundPlaying());
        EXPECT_EQ(sound->Queue()->Length(), 0);
        EXPECT_EQ(listener->heard.size(), c.event ? 1u : 0u);
    }
}

TEST_F(Sound, ABadRequestLeavesTheCurrentSoundAndTheQueueGoesOnPastABadFile) {
    ASSERT_TRUE(play(pcm, sndAsync, 0x2001));
    // An empty name is refused at once, even for the queue, and 0x2002 is never heard.
    EXPECT_FALSE(play("", sndAsync | sndQueue, 0x2002));
    EXPECT_EQ(sound->Error(), errFileNotFound);
    EXPECT_TRUE(sound->SoundPlaying());
    // With a sound playing, a missing file is still accepted into the queue, as it is opened only
    // when its turn comes. It then fails, sends its event and makes way for the next sound.
    ASSERT_TRUE(play(dir / "missing.wav", sndAsync | sndQueue, 0x2003));
    ASSERT_TRUE(play(longer, sndAsync | sndQueue, 0x2004));
    ASSERT_TRUE(awaitQuiet());
    EXPECT_EQ(listener->heard, (Heard{{0x2001, 0}, {0x2003, 0}, {0x2004, 0}}));
    EXPECT_EQ(tltest::WaveSamples(out), tltest::WaveSamples(longer));
}

TEST_F(Sound, PauseAndResumeNeedASound) {
    EXPECT_FALSE(sound->Pause());
    EXPECT_FALSE(sound->Resume());
    ASSERT_TRUE(play(longer, sndAsync, 0x2001));
    EXPECT_TRUE(sound->Pause());
    EXPECT_TRUE(sound->Resume());
    ASSERT_TRUE(awaitQuiet());
    // The pause must neither lose nor repeat any samples.
    EXPECT_EQ(tltest::WaveSamples(out), tltest::WaveSamples(longer));
    EXPECT_FALSE(sound->Pause());
}

TEST_F(Sound, AFailedDeviceIsLoggedWithoutABoxAndTheQueueGoesOn) {
    const std::string logFile = dir / "system.log";
    {
        // The log lives in a block of its own, so it is gone before the file is read below.
        SysLog log(logFile.c_str(), "");
        CArgs::SetFArg('Y');
        CArgs::SetFArg('Z');
        // The answer waits for the first message box to appear. If the device's failure raised
        // one, it would use up the answer, and the box at the end of the test would not get
        // IDCANCEL from it.
        gui::QueueMessageBoxAnswer(gui::IDCANCEL);
        ASSERT_TRUE(play(pcm, sndAsync, 0x2001));
        ASSERT_TRUE(play(longer, sndAsync | sndQueue, 0x2002));
        notice(gui::MCI_NOTIFY_FAILURE, sound->Device());
        // The failure ends the first sound within the notice itself and sends its event, while the
        // second has yet to play.
        EXPECT_EQ(listener->heard, (Heard{{0x2001, 0}}));
        ASSERT_TRUE(awaitQuiet());
        CArgs::NewArgs(0, nullptr);
    }
    EXPECT_NE(tltest::ReadText(logFile).find("Sound device failed"), std::string::npos);
    // No box took the answer.
    EXPECT_EQ(gui::MessageBox(0, "t", "t", gui::MB_OKCANCEL), gui::IDCANCEL);
    EXPECT_EQ(listener->heard, (Heard{{0x2001, 0}, {0x2002, 0}}));
}

TEST_F(Sound, NoticesOfOtherKindsChangeNothing) {
    ASSERT_TRUE(play(pcm, sndAsync, 0x2001));
    // Only success and failure end a sound. These two codes leave it playing, even though they
    // name the device in use.
    for (uint32_t code : {gui::MCI_NOTIFY_SUPERSEDED, gui::MCI_NOTIFY_ABORTED}) {
        notice(code, sound->Device());
        EXPECT_TRUE(sound->SoundPlaying());
    }
    notice(gui::MCI_NOTIFY_SUCCESSFUL, sound->Device());
    EXPECT_EQ(listener->heard, (Heard{{0x2001, 0}}));
}

TEST_F(Sound, AReceiverToldOfAnEndMayAskForTheNextSound) {
    struct Case {
        const char* name;
        uint16_t flags;
    };
    const Case cases[] = {
        {"waiting", sndSync},
        {"told at the end", sndAsync},
        {"queued", sndAsync | sndQueue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener->heard.clear();
        listener->then = [&](uint32_t code) {
            // Only the first sound's code asks for another one, or the second sound's end would
            // start it again without end. In the waiting case the inner request runs while the
            // outer play() has not yet returned.
            if (code == 0x2001) play(longer, c.flags, 0x2002);
        };
        ASSERT_TRUE(play(pcm, c.flags, 0x2001));
        ASSERT_TRUE(awaitQuiet());
        // The callback holds references to this round's variables and must not stay set beyond it.
        listener->then = nullptr;
        EXPECT_EQ(listener->heard, (Heard{{0x2001, 0}, {0x2002, 0}}));
        EXPECT_EQ(tltest::WaveSamples(out), tltest::WaveSamples(longer));
    }
}

TEST_F(Sound, ASoundAskedForAtAnEndQueuesBehindTheWaitingOnes) {
    listener->then = [&](uint32_t code) {
        // When 0x2001 ends, 0x2002 is already waiting, so the new request has to line up behind it
        // and must not take the device that has just become free.
        if (code == 0x2001) play(longer, sndAsync | sndQueue, 0x2003);
    };
    ASSERT_TRUE(play(pcm, sndAsync, 0x2001));
    ASSERT_TRUE(play(adpcm, sndAsync | sndQueue, 0x2002));
    ASSERT_TRUE(awaitQuiet());
    listener->then = nullptr;
    EXPECT_EQ(listener->heard, (Heard{{0x2001, 0}, {0x2002, 0}, {0x2003, 0}}));
    EXPECT_EQ(tltest::WaveSamples(out), tltest::WaveSamples(longer));
}

TEST_F(Sound, FlushSoundLetsEveryItemGo) {
    ASSERT_TRUE(play(pcm, sndAsync, 0x2001));
    ASSERT_TRUE(play(adpcm, sndAsync | sndQueue, 0x2002));
    sound->FlushSound();
    EXPECT_FALSE(sound->SoundPlaying());
    EXPECT_EQ(sound->Device(), CSound::noDevice);
    // As with a request without the queue flag, the waiting sound goes before the one being
    // played.
    EXPECT_EQ(listener->heard, (Heard{{0x2002, 0}, {0x2001, 0}}));
}

}  // namespace
