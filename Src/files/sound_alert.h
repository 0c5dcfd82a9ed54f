#pragma once
// The alert sound of a parameter the parameter-file reader doesn't know.
#include "base/types.h"

// Setting (preferences "Sound_alert"): play the alert sound.
extern bool sound_alert;

// Plays a sound file once, and stops every sound it started; set by the
// sound folder at start (sound/sound_alert_player.h). While null, a debug
// line says that nothing is played or stopped.
extern void (*sound_alert_play_file)(C_PCHAR path);
extern void (*sound_alert_stop_all)();

// Plays the alert, when the "Sound_alert" setting is on: the file
// "SoundAlert/ParamDontIdentified.wav" under the start folder.
void play_sound_alert();
// Stops every sound play_sound_alert started.
void stop_played_sounds();
