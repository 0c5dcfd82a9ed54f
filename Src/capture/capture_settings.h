#pragma once
// Settings of the camera enumeration (the starting preferences): which
// camera families may be opened. Each starts off, as its preference row.
extern bool start_with_ptgrey;
extern bool start_with_jai;
extern bool ps3eye_allow;
// Depth cameras: kinect_allow gates the three Kinect kinds.
extern bool kinect_allow;
extern bool kinect_azure;
extern bool kinect_v2;
extern bool kinect_sdk;
extern bool realsense_allow;
