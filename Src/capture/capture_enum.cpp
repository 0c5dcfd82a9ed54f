// The enumeration and release passes over the camera kinds. Of the kinds,
// this system builds Video for Windows and DirectShow (over V4L2), the
// display grabber, the uEye and JAI kinds and the Kinect kind (their
// libraries bound at run time when present); the others have no device on this platform, so
// their counts stay 0, their libraries are not looked
// for (nor is a PS3 Eye refusal printed at every start: there is no such
// kind to allow), and a video texture asking for one makes no camera.
// View thread.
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
#include "platform/screen_grab.h"

INT32 capture_enum_all()
{
    // Video for Windows: the open captures stay alive, the list forgets them.
    vfw_captures_forget();
    c_capture_vfw::do_enum();
    c_capture_dshow::do_enum();
    // The display grabber needs an X display it can open a connection to.
    screen_grab probe;
    display_capture_available = probe.open(display_capture_name);
    probe.close();
    if (!display_capture_available)
        print_error("Capture of a display needs an X display");
    ueye_library_load();
    if (start_with_jai)
        jai_factory_open();
    // The Kinect families by the starting preferences; without "kinect_allow"
    // the kind says so when a texture asks for it, not at every start.
    kinect_enum_azure = kinect_azure;
    kinect_enum_v2 = kinect_v2;
    kinect_enum_sdk = kinect_sdk;
    if (kinect_allow)
        c_capture_kinect::do_enum(0);
    return 0;
}

void capture_release_all()
{
    vfw_captures_forget();
    video_input_enum.held = false;
    video_input_enum.nodes.clear();
    // The display grabber's captures belong to their video textures, which
    // delete them.
    display_nb = 0;
    ueye_library_unload();
    jai_factory_close();
    c_capture_kinect::release_all();
}
