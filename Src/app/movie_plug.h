#pragma once
// The movie players plugged into the program: the video list and the sound
// master that the video textures read, the film-start notice of the frame
// end, and the emptying of the player stores at the environment teardown.
// Main thread, at start.
void movie_players_plug();
