// The capture layer's trace switch and the camera library versions.
// View thread only.
#include "capture/capture_report.h"

#include "video/tex_video_master.h"

bool capture_verbose = false;
o_str triclops_version;
o_str flycapture_version;

void capture_verbose_plug()
{
    tex_video_capture_verbose = &capture_verbose;
}
