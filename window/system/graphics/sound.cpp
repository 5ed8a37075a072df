#include "window/system/graphics/sound.h"

#include "base/config/fileset.h"
#include "base/core/file.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/wave.h"
#include "window/system/events/event.h"
#include "window/system/windows/app.h"
#include "window/system/windows/window.h"

namespace {

// The window told when a sound ends by itself: the application's main window; 0 when there
// is none.
gui::HWND noticeWindow() {
    CApplication* app = CApplication::App();
    CWindow* main = app ? app->GetMainWindow() : nullptr;
    return main ? main->GetWindowPtr() : 0;
}

}  // namespace

CSndItem::CSndItem(TPtr<CReceiver> receiver, const char* name, const char* folder,
                   uint16_t word, uint16_t flags, uint16_t event, uint32_t arg)
    : name_(name ? name : ""),
      folder_(name && *name && folder ? folder : ""),
      word_(word),
      flags_(flags),
      receiver_(receiver),
      event_(event),
      arg_(arg) {
    SetTypeCode(kType);
}

CSndItem::~CSndItem() {
    if (!receiver_ || event_ == 0) return;
    TPtr<CEvent> over(new CEvent(receiver_.Ptr(), this, event_, nullptr, arg_));
    receiver_->OnEvent(over);
}

CSound::CSound() : queue_(new CList) { SetTypeCode(kType); }

CSound::~CSound() {
    if (device_ != noDevice) StopSound(false);
    current_ = nullptr;
}

bool CSound::fail(uint32_t code) {
    error_ = code;
    return false;
}

// A sound that cannot be played goes like one that failed, so it holds up nothing queued.
bool CSound::giveUp(uint32_t code) {
    StopSound(true);
    return fail(code);
}

bool CSound::CanPlaySound() { return gui::waveOutGetNumDevs() > 0; }

bool CSound::PlaySoundA(TPtr<CReceiver> receiver, const char* name, const char* folder,
                        uint16_t word, uint16_t flags, int16_t event, uint32_t arg) {
    error_ = 0;
    // A device of ours is open: probing it again could find it busy with our own sound.
    if (device_ == noDevice && !CanPlaySound()) return fail(errNoWaveDevice);
    if (StrEmpty(name)) return fail(errFileNotFound);
    TPtr<CSndItem> item(new CSndItem(receiver, name, folder, word, flags, uint16_t(event), arg));
    if (!(flags & sndQueue)) FlushSound();
    queue_->Insert(item, atTail);
    if (SoundPlaying()) return true;
    takeNext();
    return playSound();
}

bool CSound::takeNext() {
    // The item's event goes out with the player in order: its receiver may ask for sounds.
    current_ = nullptr;
    if (current_ || !queue_->GotoHead()) return false;
    TPtr<CItem> next = queue_->Remove(atHead, false);
    current_ = static_cast<CSndItem*>(next.Ptr());
    return true;
}

bool CSound::playSound() {
    if (!current_) return fail(errNoSound);
    if (!*current_->Folder()) {
        const std::string found = CFileOps::FindFile(current_->Name(), nullptr);
        if (found.empty()) return giveUp(errFileNotFound);
        current_->SetName(found);
    }
    std::string path;
    {
        TPtr<CFile> file(new CFile(current_->Name(), current_->Folder(), false));
        if (!file->Exists()) return giveUp(errFileNotFound);
        path = file->Name();
    }
    gui::MCIDEVICEID device = 0;
    if (const uint32_t error = gui::mciOpenWave(path.c_str(), &device)) {
        MCIError(error);
        return false;
    }
    device_ = device;
    const uint16_t flags = current_->Flags();
    const bool async = flags & (sndAsync | sndLoop);
    const gui::HWND notify = async ? noticeWindow() : 0;
    if (const uint32_t error = gui::mciPlayWave(device_, notify)) {
        MCIError(error);
        return false;
    }
    // Over when the play returned; so is a sound that has no window to tell of its end.
    if ((flags & sndSync) || (async && !notify)) StopSound(true);
    return true;
}

void CSound::FlushSound() {
    // Events of the flushed items may ask for sounds: those go into a queue of their own.
    TPtr<CList> flushed = queue_;
    queue_ = new CList;
    flushed->Flush();
    StopSound(false);
    current_ = nullptr;
}

void CSound::StopSound(bool next) {
    if (!current_) return;
    if (device_ != noDevice) {
        gui::mciStopWave(device_);
        gui::mciCloseWave(device_);
        device_ = noDevice;
    }
    if (next && takeNext()) playSound();
}

bool CSound::Pause() {
    if (!current_) return false;
    return device_ != noDevice && gui::mciPauseWave(device_) == 0;
}

bool CSound::Resume() {
    if (!current_) return false;
    return device_ != noDevice && gui::mciResumeWave(device_) == 0;
}

void CSound::deviceFailed() {
    if (gui::DialogsRunForReal()) {
        gui::MessageBox(0, "Sound device failed", "Sound", gui::MB_OK);
    } else {
        SysLog::Log('X', "Sound: Sound device failed");
    }
}

void CSound::SoundEnded(uint32_t code) {
    if (code == gui::MCI_NOTIFY_FAILURE) {
        deviceFailed();
        // The device has stopped: what waits is played.
        StopSound(true);
        return;
    }
    if (code != gui::MCI_NOTIFY_SUCCESSFUL || !current_) return;
    if (current_->Flags() & sndLoop) {
        StopSound(false);
        playSound();
    } else {
        StopSound(true);
    }
}

void CSound::SoundEnded(uint32_t code, uint32_t device) {
    if (device == device_) SoundEnded(code);
}

void CSound::MCIError(uint32_t error) {
    StopSound(true);
    if (error != 1) error_ = error + 1000;
}
