// The wave output device: WAV files decoded by libsndfile and played through ALSA, driven by
// the media-control commands a player needs (open, play, stop, close, pause, resume). The
// environment variable TOLVANE_SOUND_DEVICE names the ALSA device ("default" unless set), for
// instance "null" or "file:FILE=out.wav,FORMAT=wav". A device that cannot be opened counts as
// no device at all, and so does a missing libsndfile or ALSA; ALSA's own messages are kept off
// stderr.
//
// Every command answers 0 or one of the MCIERR_ numbers below. A play that names a window
// posts MM_MCINOTIFY to it when it is over: wParam the MCI_NOTIFY_ code, lParam the device.
// Device numbers are never used twice in a process, so a late notice of a closed device can be
// told from the current one's. Commands from any thread; one device serves one caller.
#pragma once
#include <cstdint>

#include "platform/gui/types.h"

namespace gui {

using MCIDEVICEID = uint32_t;

// How a play ended (wParam of MM_MCINOTIFY).
constexpr uint32_t MCI_NOTIFY_SUCCESSFUL = 1;
constexpr uint32_t MCI_NOTIFY_SUPERSEDED = 2;
constexpr uint32_t MCI_NOTIFY_ABORTED = 4;
constexpr uint32_t MCI_NOTIFY_FAILURE = 8;

// Errors of the commands.
constexpr uint32_t MCIERR_BASE = 256;
constexpr uint32_t MCIERR_INVALID_DEVICE_ID = MCIERR_BASE + 1;
constexpr uint32_t MCIERR_HARDWARE = MCIERR_BASE + 6;
constexpr uint32_t MCIERR_OUT_OF_MEMORY = MCIERR_BASE + 8;
constexpr uint32_t MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 19;
constexpr uint32_t MCIERR_INVALID_FILE = MCIERR_BASE + 40;
constexpr uint32_t MCIERR_WAVE_OUTPUTSINUSE = MCIERR_BASE + 64;
constexpr uint32_t MCIERR_WAVE_OUTPUTSUNSUITABLE = MCIERR_BASE + 66;

// 1 when the named device opens now, else 0.
uint32_t waveOutGetNumDevs();
// The ALSA device name that the setting gives.
const char* WaveDeviceName();

// Opens the device for the WAV file, ready to play from its start. A file that is missing is
// MCIERR_FILE_NOT_FOUND, one that is no WAV file MCIERR_INVALID_FILE; a device that cannot
// take the file's channels and rate MCIERR_WAVE_OUTPUTSUNSUITABLE.
uint32_t mciOpenWave(const char* element, MCIDEVICEID* device);
// Plays from the start. With a window, answers at once and posts the notice at the end (a
// play before that is superseded); with 0, answers when the sound has been played.
uint32_t mciPlayWave(MCIDEVICEID device, HWND notify);
// Stops at once (a pending notice becomes MCI_NOTIFY_ABORTED); the device stays open.
uint32_t mciStopWave(MCIDEVICEID device);
uint32_t mciPauseWave(MCIDEVICEID device);
uint32_t mciResumeWave(MCIDEVICEID device);
// Stops and lets the device and the file go.
uint32_t mciCloseWave(MCIDEVICEID device);

}  // namespace gui
