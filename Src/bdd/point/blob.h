#pragma once
// c_blob: one blob record (a touch point or an image blob): its id, centre,
// bounding box, the extra value carried unchanged over the network and the
// valid flag, and the outline found around it (empty for a touch point).
// Plain data: copy freely; any thread that owns it.
#include <vector>

#include "base/types.h"
#include "draw/polyline_2d.h"

class c_blob {
public:
    INT32 id = 0;
    FLOAT32 x = 0, y = 0;          // centre
    FLOAT32 x_max = 0, y_max = 0;  // bounding box
    FLOAT32 x_min = 0, y_min = 0;
    FLOAT32 size = 0;
    FLOAT32 value = 0;             // the extra value
    FLOAT32 dx = 0, dy = 0;
    UINT8 valid = 0;
    FLOAT32 precision = 0.001f;
    INT32 count = 0;
    std::vector<st_point_2d> outline;  // the outline polyline, in order

    // Centre (x, y) with a box of half extents (hx, hy) around it.
    void set_center_box(FLOAT32 cx, FLOAT32 cy, FLOAT32 hx, FLOAT32 hy)
    {
        x = cx;
        y = cy;
        x_min = cx - hx;
        y_min = cy - hy;
        x_max = cx + hx;
        y_max = cy + hy;
    }
};
