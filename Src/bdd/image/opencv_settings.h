#pragma once
// The image library's settings, kept with the image master that binds them.
#include "image/opencv_settings.h"
