#pragma once
// What the capture layer reports: its trace switch (also shown by the video
// preferences and each video texture) and the version texts of the optional
// camera libraries, written when each is bound (empty while not bound).
// View thread only.
#include "base/o_str.h"

extern bool capture_verbose;
extern o_str triclops_version;
extern o_str flycapture_version;

// Points the video preferences' row "verbose_capture" at the trace switch
// (each video texture's "capture_verbose" is a wish the switch follows while
// the texture has a camera). Called by the program's
// start before the preferences make their masters.
void capture_verbose_plug();
