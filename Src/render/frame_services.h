#pragma once
// Services around the frame: the frame-rate figures the application object
// publishes (the swap meter's and the half-second averages), the frame-rate
// and retrace switches, the retrace test, the flush of a frame that is not
// swapped, the plain state in which axes, grids and gizmos are drawn, and
// the binding of the frame parameters of the application object. View
// thread only, with the GL context current.
#include "base/types.h"

namespace GOL {
struct program_state;
}

// Published figures (the application object's parameters of the same names).
extern FLOAT32 frame_time_in_sec_with_swap;
extern FLOAT32 frame_per_sec_with_swap;
extern FLOAT32 frame_per_sec_average;            // 85 until the first update
extern FLOAT32 frame_per_sec_with_swap_average;  // 85 until the first update
// The check-retrace switch (off at start).
extern bool check_retrace_on;

class c_speed;
// The swap meter (null: none); the frame pass starts it before the swap,
// the context's swap stops it (context_service.swap_meter_stop, plugged while
// the meter exists).
extern c_speed* swap_speed;
// Makes the swap meter (the window's context stops it after each swap).
void swap_meter_create();
void swap_meter_release();
// The swap meter's last figures into frame_per_sec_with_swap and
// frame_time_in_sec_with_swap; nothing without the meter.
void swap_meter_stop();
// Every half second of program time: both meters' average rates into the
// averages, then both meters start their statistics again. Calls closer
// than 0.5 s change nothing.
void update_frame_rate_average();
FLOAT32 get_frame_per_sec_average();
FLOAT32 get_frame_per_sec_with_swap_average();
// Profiling ranges are on.
bool is_profiling();

// Switches with their switch lines: "Check Retrace", "Print Stat on frame
// rate" (the render meter's report every 100 samples). ("Clean Video" is
// the application's clean_render, flipped by its action.)
void flip_check_retrace();
void flip_print_stat_frame_rate();
// Ten cleared and swapped frames through a meter of its own, then its
// frame-rate report (the monitor's rate when the swap waits for it). Leaves
// the check-retrace switch as it found it; false when no context is current.
bool test_swap_buffers_retrace();

namespace draw {
// glFlush unless the frame is swapped or a quad-buffered stereo node is
// drawing its left buffer.
void flush_if_no_swap();
}  // namespace draw

namespace GOL {
// The state axes, grids and gizmos are drawn in: no shading program (the
// current one kept in the slot), only unit 0 textured, then an attribute
// level with the application's axis line smoothing and width, depth test
// (with depth_allow), no lighting, no blending, no texture on unit 0.
void push_plain_state(program_state** slot);
// Pops the level and puts the slot's program back (its samplers sent
// again when marked). An empty stack says so and changes nothing else.
void pop_plain_state(program_state** slot);
}  // namespace GOL

// The figures and switches back to their start values (tests).
void frame_services_reset();

