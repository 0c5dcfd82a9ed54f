#pragma once
// The alert sounds of the parameter-file reader, played through DirectSound
// players of their own on the default output device (whatever driver the
// sound master uses, or none). View thread only.
#include "base/types.h"

// Sets the files folder's alert hooks (files/sound_alert.h) to the two
// functions below; the program's start calls it.
void sound_plug();
// Plays the file once, on a new player; a file (or a default device) that
// can't be played prints "play_sound_alert() can't play <path>" (debug). Played-out players are
// deleted at the next call.
void sound_alert_play(C_PCHAR path);
// Stops and deletes every alert player, then lets go of the output device.
void sound_alert_stop();
// The alert players that are still playing.
INT32 sound_alert_playing_nb();
