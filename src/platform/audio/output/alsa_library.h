// libasound's functions that the ALSA back end calls, taken from the library once it is
// loaded (sound_libraries.h): the back end calls them as alsa().snd_...().
#pragma once

#include "platform/internal.h"

#include <alsa/asoundlib.h>

#include "platform/shared_library.h"

// clang-format off
#define TONDEL_ALSA_FUNCTIONS(F)                                                           \
    F(snd_lib_error_set_handler) F(snd_pcm_open) F(snd_pcm_close) F(snd_pcm_set_params)    \
    F(snd_pcm_writei) F(snd_pcm_recover) F(snd_pcm_delay) F(snd_pcm_drain) F(snd_strerror)
// clang-format on

namespace tondel::platform {

TONDEL_LIBRARY_TABLE(AlsaLibrary, TONDEL_ALSA_FUNCTIONS);

// The library, loaded on the first call; its functions are there once alsaLibraryLoads says so.
const AlsaLibrary& alsa();

}  // namespace tondel::platform
