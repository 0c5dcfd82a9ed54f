#pragma once
// The alert sound of a parameter the parameter-file reader doesn't know.

// Setting (preferences "Sound_alert"): play the alert sound.
extern bool sound_alert;

// Plays the alert, when the "Sound_alert" setting is on: the system has no
// sound output, so it prints the debug line naming the file it would play
// ("SoundAlert/ParamDontIdentified.wav" under the start folder).
void play_sound_alert();
// Stops every sound play_sound_alert started. This system plays none, so
// nothing is stopped; a debug line says so.
void stop_played_sounds();
