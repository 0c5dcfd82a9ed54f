#pragma once
// Debugging views of the turbulence distribution (the histogram of classic
// noise values held by the noise tools): rescaling, range search and a
// full-screen graph of its curve. View thread; the graph with the GL
// context current.
#include "base/types.h"

// Shows the graph in the overlay pass while set (off at start).
extern bool turb_dist_graph_show;

// Every sample v becomes (v - lower) / (upper - lower), values above 0.8
// printed raw; then the bounds are 0 and 1. Equal bounds make every sample 0.
void turb_dist_normalize();
// The bounds become the smallest and largest sample, each new one printed;
// nothing without samples.
void turb_dist_range();
// The graph over the whole view in red, texturing and lighting off, the
// model-view matrix pushed and popped.
void turb_dist_graph_draw();
// Only the line strip of the graph in the current frame.
void turb_dist_graph_strip();
