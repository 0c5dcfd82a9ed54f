#pragma once
// The script layer's current 2D and 3D images (kept with the images, which
// clear them when deleted).
#include "image/img_cur.h"
