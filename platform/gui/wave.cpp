#include "platform/gui/wave.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gui/message.h"
#include "platform/gui/messages.h"
#include "platform/gui/soundlib.h"
#include "platform/os/syscalls.h"

namespace gui {

namespace {

// Short enough that a pause takes hold at once on a device that cannot pause itself.
constexpr unsigned latencyMicros = 200000;
constexpr sf_count_t chunkFrames = 1024;
// The longest wait between two looks at a sound that is still being played out.
constexpr int64_t longestWaitMs = 50;

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes every failed lookup to stderr; a missing device is an answer here, not news.
void silenceAlsa() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(quietAlsa); });
}

// Opened without waiting for a busy device, then made blocking for the writes.
int openPcm(snd_pcm_t** pcm) {
    silenceAlsa();
    *pcm = nullptr;
    int error = snd_pcm_open(pcm, WaveDeviceName(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0) return error;
    error = snd_pcm_nonblock(*pcm, 0);
    if (error < 0) {
        snd_pcm_close(*pcm);
        *pcm = nullptr;
    }
    return error;
}

// The samples that go to the device: 16-bit for 8- and 16-bit and compressed encodings,
// 32-bit for the wider integers, floats for floats.
enum class Sample { Short, Int, Float };

Sample sampleOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32: return Sample::Int;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE: return Sample::Float;
        default: return Sample::Short;
    }
}

snd_pcm_format_t pcmFormat(Sample sample) {
    switch (sample) {
        case Sample::Int: return SND_PCM_FORMAT_S32;
        case Sample::Float: return SND_PCM_FORMAT_FLOAT;
        default: return SND_PCM_FORMAT_S16;
    }
}

sf_count_t readFrames(SNDFILE* file, Sample sample, void* buffer, sf_count_t frames) {
    switch (sample) {
        case Sample::Int: return sf_readf_int(file, static_cast<int*>(buffer), frames);
        case Sample::Float: return sf_readf_float(file, static_cast<float*>(buffer), frames);
        default: return sf_readf_short(file, static_cast<short*>(buffer), frames);
    }
}

size_t sampleBytes(Sample sample) { return sample == Sample::Short ? sizeof(short) : 4; }

bool isWave(const SF_INFO& info) {
    const int major = info.format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
}

bool fileExists(const char* name) {
    struct stat data {};
    return os::sys.stat(name, &data) == 0 && S_ISREG(data.st_mode);
}

// One open device: the decoder, the PCM, and the play that feeds one to the other. ALSA is
// only touched by the play (on the player thread or on the caller's, when it waits) or while
// no play runs.
class Wave {
public:
    Wave(MCIDEVICEID id, SNDFILE* file, const SF_INFO& info, snd_pcm_t* pcm)
        : id_(id), file_(file), info_(info), sample_(sampleOf(info.format)), pcm_(pcm) {}
    ~Wave() {
        halt(MCI_NOTIFY_ABORTED);
        snd_pcm_close(pcm_);
        sf_close(file_);
    }
    Wave(const Wave&) = delete;
    Wave& operator=(const Wave&) = delete;

    uint32_t play(HWND notify);
    uint32_t stop() {
        halt(MCI_NOTIFY_ABORTED);
        return 0;
    }
    uint32_t pause(bool paused);

private:
    // Ends a running play; its notice carries the code.
    void halt(uint32_t code);
    // Plays the file from its start; answers the notice code.
    uint32_t playAll();
    // Waits while paused; answers the notice code when the play is to stop, else 0.
    uint32_t stopAsked();
    bool write(const char* samples, sf_count_t frames);
    uint32_t playOut();
    void finish(HWND notify, uint32_t code);

    const MCIDEVICEID id_;
    SNDFILE* const file_;
    const SF_INFO info_;
    const Sample sample_;
    snd_pcm_t* const pcm_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool running_ = false;
    bool paused_ = false;
    // The notice that a halted play sends; 0 while it is not asked to stop.
    uint32_t stopCode_ = 0;
    std::thread player_;
};

uint32_t Wave::play(HWND notify) {
    halt(MCI_NOTIFY_SUPERSEDED);
    if (sf_seek(file_, 0, SEEK_SET) < 0) return MCIERR_INVALID_FILE;
    snd_pcm_drop(pcm_);
    if (snd_pcm_prepare(pcm_) < 0) return MCIERR_HARDWARE;
    {
        std::lock_guard<std::mutex> hold(lock_);
        running_ = true;
        paused_ = false;
        stopCode_ = 0;
    }
    if (notify) {
        player_ = std::thread([this, notify] { finish(notify, playAll()); });
        return 0;
    }
    const uint32_t code = playAll();
    finish(0, code);
    return code == MCI_NOTIFY_FAILURE ? MCIERR_HARDWARE : 0;
}

void Wave::finish(HWND notify, uint32_t code) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        running_ = false;
    }
    changed_.notify_all();
    if (notify) PostMessage(notify, MM_MCINOTIFY, code, LPARAM(id_));
}

void Wave::halt(uint32_t code) {
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (running_) {
            stopCode_ = code;
            changed_.notify_all();
            changed_.wait(hold, [this] { return !running_; });
        }
    }
    if (player_.joinable()) player_.join();
    snd_pcm_drop(pcm_);
}

uint32_t Wave::pause(bool paused) {
    std::lock_guard<std::mutex> hold(lock_);
    paused_ = paused;
    changed_.notify_all();
    return 0;
}

uint32_t Wave::stopAsked() {
    std::unique_lock<std::mutex> hold(lock_);
    if (paused_ && !stopCode_) {
        // A device that cannot hold still loses what it had buffered.
        const bool held = snd_pcm_pause(pcm_, 1) == 0;
        if (!held) snd_pcm_drop(pcm_);
        changed_.wait(hold, [this] { return !paused_ || stopCode_; });
        if (held) {
            snd_pcm_pause(pcm_, 0);
        } else {
            snd_pcm_prepare(pcm_);
        }
    }
    return stopCode_;
}

bool Wave::write(const char* samples, sf_count_t frames) {
    const size_t frameBytes = sampleBytes(sample_) * size_t(info_.channels);
    while (frames > 0) {
        snd_pcm_sframes_t done = snd_pcm_writei(pcm_, samples, snd_pcm_uframes_t(frames));
        if (done < 0) {
            if (snd_pcm_recover(pcm_, int(done), 1) < 0) return false;
            continue;
        }
        frames -= done;
        samples += size_t(done) * frameBytes;
    }
    return true;
}

uint32_t Wave::playAll() {
    std::vector<char> buffer(size_t(chunkFrames) * size_t(info_.channels) *
                             sampleBytes(sample_));
    for (;;) {
        if (const uint32_t code = stopAsked()) return code;
        const sf_count_t frames = readFrames(file_, sample_, buffer.data(), chunkFrames);
        if (frames < 0) return MCI_NOTIFY_FAILURE;
        if (frames == 0) break;
        if (!write(buffer.data(), frames)) return MCI_NOTIFY_FAILURE;
    }
    return playOut();
}

// A sound shorter than the device's start threshold has not started yet: it is started, then
// awaited until the device has played what it holds.
uint32_t Wave::playOut() {
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && snd_pcm_start(pcm_) < 0) {
        return MCI_NOTIFY_FAILURE;
    }
    for (;;) {
        if (const uint32_t code = stopAsked()) return code;
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm_, &delay) < 0 ||
            delay <= 0) {
            return MCI_NOTIFY_SUCCESSFUL;
        }
        const int64_t ms = std::min<int64_t>(longestWaitMs, delay * 1000 / info_.samplerate + 1);
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait_for(hold, std::chrono::milliseconds(ms),
                          [this] { return paused_ || stopCode_; });
    }
}

std::mutex tableLock;
std::map<MCIDEVICEID, std::shared_ptr<Wave>> devices;
std::atomic<MCIDEVICEID> lastDevice{0};

std::shared_ptr<Wave> findWave(MCIDEVICEID device) {
    std::lock_guard<std::mutex> hold(tableLock);
    auto it = devices.find(device);
    return it == devices.end() ? nullptr : it->second;
}

uint32_t openError(int error) {
    return error == -EBUSY || error == -EAGAIN ? MCIERR_WAVE_OUTPUTSINUSE : MCIERR_HARDWARE;
}

}  // namespace

const char* WaveDeviceName() {
    const char* name = os::sys.getenv("TOLVANE_SOUND_DEVICE");
    return name && *name ? name : "default";
}

uint32_t waveOutGetNumDevs() {
    if (!SoundLibrariesLoaded()) return 0;
    snd_pcm_t* pcm = nullptr;
    if (openPcm(&pcm) < 0) return 0;
    snd_pcm_close(pcm);
    return 1;
}

uint32_t mciOpenWave(const char* element, MCIDEVICEID* device) {
    *device = 0;
    if (!element || !fileExists(element)) return MCIERR_FILE_NOT_FOUND;
    if (!SoundLibrariesLoaded()) return MCIERR_HARDWARE;
    SF_INFO info{};
    SNDFILE* file = sf_open(element, SFM_READ, &info);
    if (!file) return MCIERR_INVALID_FILE;
    if (!isWave(info) || info.channels < 1 || info.samplerate < 1) {
        sf_close(file);
        return MCIERR_INVALID_FILE;
    }
    snd_pcm_t* pcm = nullptr;
    if (const int error = openPcm(&pcm); error < 0) {
        sf_close(file);
        return openError(error);
    }
    if (snd_pcm_set_params(pcm, pcmFormat(sampleOf(info.format)), SND_PCM_ACCESS_RW_INTERLEAVED,
                           unsigned(info.channels), unsigned(info.samplerate), 1,
                           latencyMicros) < 0) {
        snd_pcm_close(pcm);
        sf_close(file);
        return MCIERR_WAVE_OUTPUTSUNSUITABLE;
    }
    const MCIDEVICEID id = ++lastDevice;
    std::lock_guard<std::mutex> hold(tableLock);
    devices[id] = std::make_shared<Wave>(id, file, info, pcm);
    *device = id;
    return 0;
}

uint32_t mciPlayWave(MCIDEVICEID device, HWND notify) {
    std::shared_ptr<Wave> wave = findWave(device);
    return wave ? wave->play(notify) : MCIERR_INVALID_DEVICE_ID;
}

uint32_t mciStopWave(MCIDEVICEID device) {
    std::shared_ptr<Wave> wave = findWave(device);
    return wave ? wave->stop() : MCIERR_INVALID_DEVICE_ID;
}

uint32_t mciPauseWave(MCIDEVICEID device) {
    std::shared_ptr<Wave> wave = findWave(device);
    return wave ? wave->pause(true) : MCIERR_INVALID_DEVICE_ID;
}

uint32_t mciResumeWave(MCIDEVICEID device) {
    std::shared_ptr<Wave> wave = findWave(device);
    return wave ? wave->pause(false) : MCIERR_INVALID_DEVICE_ID;
}

uint32_t mciCloseWave(MCIDEVICEID device) {
    std::shared_ptr<Wave> wave;
    {
        std::lock_guard<std::mutex> hold(tableLock);
        auto it = devices.find(device);
        if (it == devices.end()) return MCIERR_INVALID_DEVICE_ID;
        wave = std::move(it->second);
        devices.erase(it);
    }
    return 0;
}

}  // namespace gui
