// The sound layer setting "FFT Verbose". Written by the preferences on the
// view thread.
#include "sound/sound_settings.h"

bool fft_verbose = false;
