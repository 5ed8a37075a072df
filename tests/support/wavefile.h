// Test support: small WAV files written with libsndfile, the samples of a WAV file read back,
// and the ALSA device that writes what it plays into a WAV file.
#pragma once
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace tltest {

// A tone that differs in each channel, as 16-bit samples, frames * channels of them.
inline std::vector<short> WaveTone(int channels, int frames) {
    std::vector<short> samples;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            samples.push_back(short(9000 * std::sin(0.05 * i * (c + 1)) + 300 * c));
        }
    }
    return samples;
}

// Writes the tone in the encoding (SF_FORMAT_WAV | a sub-format); false when libsndfile cannot.
inline bool WriteWave(const std::string& path, int format, int channels, int rate, int frames) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const std::vector<short> tone = WaveTone(channels, frames);
    const bool written = sf_writef_short(file, tone.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

// Every sample as a 16-bit value, decoded as a player decodes it; empty when unreadable.
inline std::vector<short> WaveSamples(const std::string& path, int* channels = nullptr,
                                      int* rate = nullptr) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    std::vector<short> samples(size_t(info.frames) * size_t(info.channels));
    const sf_count_t read = sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    samples.resize(size_t(read < 0 ? 0 : read) * size_t(info.channels));
    if (channels) *channels = info.channels;
    if (rate) *rate = info.samplerate;
    return samples;
}

// The ALSA device string that writes what is played into the file, as WAV.
inline std::string WaveFileDevice(const std::string& path) {
    return "file:FILE=" + path + ",FORMAT=wav";
}

}  // namespace tltest
