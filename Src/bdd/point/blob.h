#pragma once
// c_blob: one blob record (a touch point or an image blob): its id, centre,
// bounding box, measured area and orientation, two source values carried
// unchanged by receivers (extra_a, extra_b), the fiducial number, the valid
// flag and the outline found around it (empty for a touch point). Copying
// copies the outline's points and settings, never its cached drawing arrays.
// Plain data: copy freely; any thread that owns it.
#include "base/types.h"
#include "draw/polyline_2d.h"

class c_blob {
public:
    INT32 id = 0;
    FLOAT32 x = 0, y = 0;          // centre
    FLOAT32 x_max = 0, y_max = 0;  // upper corner of the bounding box
    FLOAT32 x_min = 0, y_min = 0;  // lower corner
    FLOAT32 area = 0;              // of the measured rectangle, source units
    FLOAT32 angle = 0;             // orientation in turns
    FLOAT32 extra_a = 0;           // source value, carried over the network
    INT32 fiducial = 0;            // fiducial marker number; 0: none
    bool valid = false;            // the box fields hold a measured box
    INT32 extra_b = 0;             // second source value; 0 for a source without one
    c_polyline_2d contour;         // the outline, in order

    // Centre (cx, cy) with a box of half extents (hx, hy) around it.
    void set_center_box(FLOAT32 cx, FLOAT32 cy, FLOAT32 hx, FLOAT32 hy)
    {
        x = cx;
        y = cy;
        x_min = cx - hx;
        y_min = cy - hy;
        x_max = cx + hx;
        y_max = cy + hy;
    }
    FLOAT32 width() const { return x_max - x_min; }
    FLOAT32 height() const { return y_max - y_min; }
};
