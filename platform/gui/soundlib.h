// The sound libraries, opened on their first call (platform/os/library.h): libsndfile, which
// decodes, and ALSA, which plays. Code of this layer calls their functions by their own names, as
// declared below. Without either there is no sound, as without a device.
#pragma once
#include <alsa/asoundlib.h>
#include <sndfile.h>

#include "platform/os/library.h"

namespace gui {

struct SndfileLibrary {
    static constexpr const char* kName = "libsndfile.so.1";
// clang-format off
#define TL_SNDFILE_FUNCTIONS(F) \
    F(sf_close) F(sf_open) F(sf_readf_float) F(sf_readf_int) F(sf_readf_short) F(sf_seek)
    // clang-format on
    TL_SNDFILE_FUNCTIONS(TL_LIBRARY_SLOT)
    bool Bind(const os::Library& library) { return true TL_SNDFILE_FUNCTIONS(TL_LIBRARY_BIND); }
};

struct AlsaLibrary {
    static constexpr const char* kName = "libasound.so.2";
// clang-format off
#define TL_ALSA_FUNCTIONS(F) \
    F(snd_lib_error_set_handler) F(snd_pcm_close) F(snd_pcm_delay) F(snd_pcm_drop) \
    F(snd_pcm_nonblock) F(snd_pcm_open) F(snd_pcm_pause) F(snd_pcm_prepare) F(snd_pcm_recover) \
    F(snd_pcm_set_params) F(snd_pcm_start) F(snd_pcm_state) F(snd_pcm_writei)
    // clang-format on
    TL_ALSA_FUNCTIONS(TL_LIBRARY_SLOT)
    bool Bind(const os::Library& library) { return true TL_ALSA_FUNCTIONS(TL_LIBRARY_BIND); }
};

#define TL_SNDFILE_CALL(name) TL_LIBRARY_CALL(SndfileLibrary, name)
#define TL_ALSA_CALL(name) TL_LIBRARY_CALL(AlsaLibrary, name)
TL_SNDFILE_FUNCTIONS(TL_SNDFILE_CALL)
TL_ALSA_FUNCTIONS(TL_ALSA_CALL)

// Whether both libraries could be loaded (loading them on the first ask).
inline bool SoundLibrariesLoaded() {
    return os::LibraryTable<SndfileLibrary>() && os::LibraryTable<AlsaLibrary>();
}

}  // namespace gui
