// The face detection setting: whether the detector runs its optimised path.
// Written by the preferences on the view thread.
#include "bdd/image/face_detect_settings.h"

bool dlib_wux_optimization = true;
