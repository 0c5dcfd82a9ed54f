#pragma once
// Settings of the face detection of the image modules: whether the detector
// runs its optimised path.

extern bool dlib_wux_optimization;
