// Channel access over the analysis objects of the current driver.
#include "sound/sound_channel.h"

#include "sound/snd_input.h"
#include "sound/snd_master.h"
#include "sound/sound.h"

c_snd_input* sound_get_input_by_channel(INT32 channel)
{
    snd::c_snd_master* master = snd::c_snd_master::instance;
    // Asked for at each call and not kept, so a change of driver in the master takes effect at the
    // next lookup.
    c_sound* driver = master ? master->get_sound() : nullptr;
    return driver ? driver->get_by_channel(channel) : nullptr;
}

INT32 sound_get_samples_by_channel(FLOAT32* dst, INT32 n, INT32 channel)
{
    c_snd_input* s = sound_get_input_by_channel(channel);
    // Without an object dst is left as it was, so the caller must go by the returned count.
    return s ? s->get_samples(dst, n, channel) : 0;
}

FLOAT32 sound_get_amplitude_by_channel(INT32 channel)
{
    c_snd_input* s = sound_get_input_by_channel(channel);
    return s ? s->get_amplitude(channel) : 0.0f;
}

bool sound_get_band_by_channel(INT32 channel, FLOAT32 lo, FLOAT32 hi, FLOAT32& level, INT32& result)
{
    c_snd_input* s = sound_get_input_by_channel(channel);
    if (s == nullptr)
        return false;
    // Zeroed first so that level is defined even if no band gets written. When false is returned
    // above, level and result keep the caller's values.
    level = 0;
    result = s->get_spectrum_band(&level, 1, lo, hi);
    return true;
}

bool sound_get_beat_by_channel(INT32 channel, FLOAT32& level)
{
    c_snd_input* s = sound_get_input_by_channel(channel);
    if (s == nullptr)
        return false;
    // Written only when an object was found; on false the caller's level is unchanged.
    level = s->get_beat(channel);
    return true;
}
