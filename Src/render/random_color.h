#pragma once
// Per-element colour sequences (the render node's random_on_color) and the
// reproducible random point cloud (the colour drawer is draw/color_drawer.h).
// View thread only, with the GL context current.
#include "base/types.h"
#include "draw/color_drawer.h"

using random_color_fn_t = void (*)(UINT32 index);

extern FLOAT32 random_color_table_wux[2048][4];
extern FLOAT32 random_color_table_dravik[2048][4];
extern random_color_fn_t random_color_fn;
extern UINT32 random_color_counter;

// Colour material on, counter 0, the function of the current render node's
// type (an unknown type is reported and taken as 1).
random_color_fn_t get_random_color_fn();
// The function of a type, without GL or run state.
random_color_fn_t random_color_fn_of_type(INT32 type);
void next_random_color();
void random_color_at(UINT32 index);
// Colour material off; the current materials' applied indices -1.
void end_random_color();
// The two generated tables, from a fixed start state (start-up, once).
void fill_random_color_tables();

void random_color_wux(UINT32 i);
void random_color_wux_alpha(UINT32 i);
void random_color_dravik(UINT32 i);
void random_color_dravik_alpha(UINT32 i);
void random_color_ostrel(UINT32 i);
void random_color_bar_video(UINT32 i);
void random_color_six(UINT32 i);

// n x n points of the same cloud at every call (n <= 0: nothing); with a
// deformer, each point as it gives it back (a point it leaves alone is sent
// as it is).
void draw_random_point_cloud(INT32 n, bool (*deform)(FLOAT32* dst, const FLOAT32* src, INT32 count) = nullptr);
