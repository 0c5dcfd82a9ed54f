#include "bdd/image/face_detect_settings.h"

bool dlib_wux_optimization = true;
