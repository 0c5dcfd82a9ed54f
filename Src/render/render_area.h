#pragma once
// The render area as the window events keep it: the client area's position
// and size, and whether it has a size. The frame pass points render_area at
// its own record when it makes it (render_area_create); while it is null
// the window events leave it. View thread.
#include "base/types.h"

struct render_area_rec {
    UINT32 x = 0;
    UINT32 y = 0;
    INT32 width = 0;
    INT32 height = 0;
    UINT8 enabled = 1;
};
extern render_area_rec* render_area;
