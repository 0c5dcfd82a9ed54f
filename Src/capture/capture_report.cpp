// The capture layer's trace switch and the camera library versions.
// View thread only.
#include "capture/capture_report.h"

bool capture_verbose = false;
o_str triclops_version;
o_str flycapture_version;
