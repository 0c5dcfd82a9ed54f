#pragma once
// The frame pass plugged into the program: the renderer's frame stages, the
// start's render nodes, stereo, lenticular and render-area steps, the input
// handling's clear, and what the pass reads of the application. Main thread,
// at start.
#include "base/types.h"

// Plugs the frame into the renderer, the render-area record into the start,
// the clear into the input handling and the frame number into the
// connection drawing. Called once at program start.
void render_plug();

// The margins of the overlay's two panels beside the render area while
// "clean_render" is on: the vertical pair (below, above) is the information
// panel along the bottom edge, the horizontal pair (left, right) the focus
// panel on the left. The windowed sizes add them so that the render area
// keeps the mode's size. View thread.
void overlay_panel_margins(INT32 vertical[2], INT32 horizontal[2]);

// The cursor's choice learns from the overlay whether a point is over one of
// its shown areas and from the renderer whether it lies in the render area
// (app/sysutils.h: cursor_set_probes). Part of render_plug.
void cursor_probes_plug();
