// The enumeration and release passes over the camera kinds: the display
// grabber's probe, then each kind's binding and count. Video for Windows and
// DirectShow run over V4L2; the kinds whose SDK libraries have no Debian
// build (uEye, JAI, FlyCapture, RealSense, the stereo kinds, the Kinect SDKs
// and the Kinect's USB library) bind them at
// run time when present, else report them absent through their own
// messages and count no device. View thread.
#include "capture/capture_enum.h"

#include "base/print.h"
#include "capture/capture_display.h"
#include "capture/capture_dshow.h"
#include "capture/capture_vfw.h"
#include "capture/capture_jai.h"
#include "capture/capture_kinect.h"
#include "capture/kinect_ui.h"
#include "capture/capture_settings.h"
#include "capture/ueye_dll.h"
#include "capture/capture_flycapture.h"
#include "capture/ps3_eye.h"
#include "capture/realsense_enum.h"
#include "platform/screen_grab.h"

INT32 capture_enum_all()
{
    // The kinds behind "start_with_ptgrey": FlyCapture, FlyCapture2,
    // Triclops, Censys 3D.
    capture_enum_ptgrey();
    // Video for Windows: the open captures stay alive, the list forgets them.
    vfw_captures_forget();
    c_capture_vfw::do_enum();
    c_capture_dshow::do_enum();
    // A clean start prints no error line: the PS3 Eye library is looked for
    // only when allowed (its refusal is printed when a video texture asks
    // for the kind).
    if (ps3eye_allow)
        c_capture_ps3_eye::do_enum();
    // The Kinect families by the starting preferences; without "kinect_allow"
    // the kind says so when a texture asks for it, not at every start.
    kinect_enum_azure = kinect_azure;
    kinect_enum_v2 = kinect_v2;
    kinect_enum_sdk = kinect_sdk;
    if (kinect_allow)
        c_capture_kinect::do_enum(0);
    ueye_library_load();
    // The display grabber needs an X display it can open a connection to.
    screen_grab probe;
    display_capture_available = probe.open(display_capture_name);
    probe.close();
    if (!display_capture_available)
        print_error("Capture of a display needs an X display");
    // DUOLib, which no preference gates, is bound when a video texture
    // first chooses the DUO3D kind: binding it here would print its absence
    // as an error at every clean start.
    if (start_with_jai)
        jai_factory_open();
    // The RealSense kind last: its count is the pass's answer.
    return capture_enum_realsense();
}

void capture_release_all()
{
    // Triclops and FlyCapture2 first (Censys 3D keeps no list: nothing of
    // it is ever open past its texture).
    capture_release_ptgrey();
    vfw_captures_forget();
    video_input_enum.held = false;
    video_input_enum.nodes.clear();
    c_capture_kinect::release_all();
    // The display grabber's captures belong to their video textures, which
    // delete them.
    display_nb = 0;
    ueye_library_unload();
    jai_factory_close();
}
