#pragma once
// What the script table gol reads and writes of the rendering side (the
// rendering node's primitive, the global colour modifier, the current and
// default mapping nodes with their corners, the texture-matrix mark), and
// the mapping node's own quad corners offered to the drawing functions.
// View thread only.

// Sets the hooks of the table gol and the drawing context's corner service;
// part of the Lua plugs of start-up (before the state is made).
void lua_gol_render_plug();
