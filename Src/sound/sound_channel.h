#pragma once
// Captured sound by channel number: channels run from 1 across the analysis
// objects of the current driver, in list order (an object of 2 channels then
// one of 4: channels 1 and 2, then 3 to 6). The object found reads the
// channel as (channel - 1) modulo its own channel count. View thread only.
#include "base/types.h"

class c_snd_input;

// The analysis object holding the channel; null without a driver. A number
// below 1 is reported and gives the first object; one beyond the total, the
// last.
c_snd_input* sound_get_input_by_channel(INT32 channel);
// That object's newest n samples of the channel; 0 when there is none.
INT32 sound_get_samples_by_channel(FLOAT32* dst, INT32 n, INT32 channel);
// That object's amplitude of the channel; 0 when there is none.
FLOAT32 sound_get_amplitude_by_channel(INT32 channel);
// One band between lo and hi of the first spectrum of the object holding
// the channel: false without an object; result is get_spectrum_band's.
bool sound_get_band_by_channel(INT32 channel, FLOAT32 lo, FLOAT32 hi, FLOAT32& level, INT32& result);
// The beat level of the channel (c_snd_input::get_beat) of the object
// holding it: false without an object.
bool sound_get_beat_by_channel(INT32 channel, FLOAT32& level);
