#pragma once
// c_obj_value: an object of the tree holding 128 free floating-point values
// as parameters, in four closed groups of 32. Layers groups, modules and the
// module container each own one; their traxs read its values (for example
// the value of a given rank among a range). View thread only.
#include "base/types.h"
#include "object/obj_ui.h"

class c_param;

class c_obj_value : public c_obj_ui {
public:
    static constexpr INT32 VALUE_NB = 128;
    static constexpr INT32 GROUP_SIZE = 32;

    c_obj_value();
    ~c_obj_value() override;
    static c_factory_base* get_factory();

    // Points value parameter i at values[i]; the group titles keep no value.
    void param_attach() override;

    // The parameter of value i modulo 128 (-1 is value 127); null when the
    // object has no parameters.
    c_param* get_param(INT32 i) const;
    // Position of value i (0 .. 127) in the parameter array.
    static INT32 param_position(INT32 i) { return i + 2 + i / GROUP_SIZE; }

    // Among values[min(n, a)] .. values[max(n, a)], the offset from min(n, a)
    // of the k-th smallest value (k clamped to 0 .. max - min). The indices
    // lie in 0 .. 127; others are reported and clamped.
    static INT32 rank_from_low(const c_obj_value* obj, INT32 n, INT32 a, INT32 k);
    // The same with k counted from the largest; k < 0 gives the largest.
    static INT32 rank_from_high(const c_obj_value* obj, INT32 n, INT32 a, INT32 k);

    FLOAT32 values[VALUE_NB] = {};
};

// The view's placement in the window, in window pixels.
struct view_placement {
    FLOAT32 left = 0;
    FLOAT32 bottom = 0;
    FLOAT32 width = 0;
    FLOAT32 height = 0;
    INT32 window_height = 0;
};

// Gives the placement in use (the full-screen one or the window's); set by
// the application core. While it is null the view has no size.
extern view_placement (*view_placement_current)();

// The pointer at (x, y) window pixels as fractions of the view:
// x' = (x - left) / width, y' = (window height - bottom - y) / height, each
// 0.0 when the view's width or height is not positive.
void pointer_in_view(const view_placement& view, double x, double y, double& out_x, double& out_y);
// The same with the placement in use.
void pointer_in_view(double x, double y, double& out_x, double& out_y);
