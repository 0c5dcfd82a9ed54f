// The camera enumeration settings: no camera family is allowed by default.
#include "capture/capture_settings.h"

bool start_with_ptgrey = false;
bool start_with_jai = false;
bool ps3eye_allow = false;
bool kinect_allow = false;
bool kinect_azure = false;
bool kinect_v2 = false;
bool kinect_sdk = false;
bool realsense_allow = false;
