#include "sound/sound_settings.h"

bool fft_verbose = false;
