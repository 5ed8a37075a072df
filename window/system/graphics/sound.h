// CSound: the wave sound player. It plays one sound at a time from a queue of CSndItems; an
// item that names a receiver and an event sends that event when the player lets go of it
// (played, stopped, flushed, or never played), so its owner learns that the sound is over.
// Sounds that end on their own tell the application's main window, whose window procedure
// hands the notice back through SoundEnded. GUI thread.
//
// Error() is the last request's code: 0, errNoWaveDevice (no device: nothing is queued),
// errFileNotFound (no name, or no such file), errNoSound (nothing to play), or a device
// error e stored as e + 1000. A sound that cannot be played is let go (its event goes out)
// and the queue goes on, so one bad file holds up nothing.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/list.h"
#include "base/core/ptr.h"
#include "window/system/events/receiver.h"
#include "window/system/typecodes.h"

// Nothing to play.
constexpr uint32_t errNoSound = 4001;
// No wave output device.
constexpr uint32_t errNoWaveDevice = 4007;

// Play flags of a request.
enum : uint16_t {
    // Plays waiting, and the sound is over when the play returns.
    sndSync = 1,
    // Plays on while the caller goes on; the end comes as a notice.
    sndAsync = 2,
    // As sndAsync, and starts again at each end until stopped.
    sndLoop = 4,
    // Keeps what is queued; without it a request first ends the queue and the current sound.
    sndQueue = 8,
};

// One request: the sound file, and who is told when it is over.
class CSndItem : public CItem {
    TL_TYPE(SndItem, CItem)
public:
    // The folder is kept only with a name.
    CSndItem(TPtr<CReceiver> receiver, const char* name, const char* folder, uint16_t word,
             uint16_t flags, uint16_t event, uint32_t arg);
    // Sends the event to the receiver's OnEvent, when there are both; the item is the sender.
    ~CSndItem() override;

    const char* Name() const { return name_.c_str(); }
    void SetName(const std::string& name) { name_ = name; }
    const char* Folder() const { return folder_.c_str(); }
    uint16_t Word() const { return word_; }
    uint16_t Flags() const { return flags_; }

private:
    std::string name_;
    std::string folder_;
    uint16_t word_;
    uint16_t flags_;
    TPtr<CReceiver> receiver_;
    uint16_t event_;
    uint32_t arg_;
};

class CSound : public CAtom {
    TL_TYPE(Sound, CAtom)
public:
    CSound();
    // Stops the sound and lets the current item go.
    ~CSound() override;

    uint32_t Error() override { return error_; }

    // Whether a wave output device can be opened now.
    static bool CanPlaySound();
    bool SoundPlaying() const { return bool(current_); }
    // Queues the sound, or plays it at once when none plays; true when queued or started.
    // Without sndQueue in flags the queue and the current sound end first.
    bool PlaySoundA(TPtr<CReceiver> receiver, const char* name, const char* folder,
                    uint16_t word, uint16_t flags, int16_t event, uint32_t arg);
    // Empties the queue and stops the current sound, letting it go.
    void FlushSound();
    // Stops and closes the device; with next, also lets the current item go and plays the
    // next queued one.
    void StopSound(bool next);
    // False when nothing plays.
    bool Pause();
    bool Resume();
    // The end of the current sound with a notice code: 1 it played to the end (a looping sound
    // starts again, else the queue goes on), 8 the device failed (the user is told when a box
    // can be shown, else it is logged; the queue goes on); others change nothing.
    void SoundEnded(uint32_t code);
    // A notice from the window procedure: only one of the open device counts, as a device
    // stopped or closed since may still have one on its way.
    void SoundEnded(uint32_t code, uint32_t device);
    // A device error: the current item goes, the queue goes on, and an error other than 1
    // is kept as error + 1000.
    void MCIError(uint32_t error);
    void Idle() {}

    // The open device's number; noDevice when none is open.
    static constexpr uint32_t noDevice = 32003;
    uint32_t Device() const { return device_; }
    // The items waiting, in order.
    TPtr<CList> Queue() const { return queue_; }

private:
    // Plays the current item; false when it cannot be played.
    bool playSound();
    // Lets the current item go and takes the next queued one, if any, as the current one.
    bool takeNext();
    bool fail(uint32_t code);
    bool giveUp(uint32_t code);
    void deviceFailed();

    TPtr<CList> queue_;
    TPtr<CSndItem> current_;
    uint32_t error_ = 0;
    uint32_t device_ = noDevice;
};
