// The enumeration and release passes over the camera kinds: the display
// grabber's probe, then each kind's binding and count (the kinds whose
// libraries have no Linux build report them absent through their own
// messages, and count no device). View thread.
#include "capture/capture_enum.h"

#include "base/print.h"
#include "capture/capture_display.h"
#include "capture/capture_flycapture.h"
#include "capture/capture_settings.h"
#include "capture/ps3_eye.h"
#include "capture/realsense_enum.h"
#include "platform/screen_grab.h"

INT32 capture_enum_all()
{
    // The display grabber needs an X display it can open a connection to.
    screen_grab probe;
    display_capture_available = probe.open(display_capture_name);
    probe.close();
    if (!display_capture_available)
        print_error("Capture of a display needs an X display");
    capture_enum_ptgrey();
    // A clean start prints no error line: the PS3 Eye library is looked for
    // only when allowed (its refusal is printed when a video texture asks
    // for the kind), and DUOLib, which no preference gates, when a video
    // texture first chooses the DUO3D kind.
    if (ps3eye_allow)
        c_capture_ps3_eye::do_enum();
    // The RealSense kind last: its count is the pass's answer.
    return capture_enum_realsense();
}

void capture_release_all()
{
    // The display grabber's captures belong to their video textures, which
    // delete them; no kind built here keeps a list of its own.
    display_nb = 0;
    capture_release_ptgrey();
}
