#pragma once
// The overlay drawn over every view: the focus area (status lines and the
// parameter list of the focused object), the info area (frame rate, clock,
// timer or the last console lines), the curve area (trax curves), the logo
// and the captions of the side views. Its settings are overlay_pref
// (ui/dadozidi.h). The areas are recomputed every frame before anything is
// drawn. View thread only, inside the render pass.
#include <string>

#include "base/types.h"

class c_img_2d;

class c_dadozidi;
class c_viewport;

// One area in window pixels, origin lower left.
struct overlay_rect {
    INT32 x = 0;
    INT32 y = 0;
    INT32 width = 0;
    INT32 height = 0;
    bool shown = false;
};

// View thread only; written by overlay_layout and dadozidi_render.
struct overlay_state_rec {
    overlay_rect focus;             // status lines and parameter list
    overlay_rect info;              // frame rate, clock, timer, messages
    overlay_rect curve;             // trax curves
    FLOAT32 char_width = 6;         // pixels of a character cell, from character_size_x
    FLOAT32 char_height = 12;       // from character_size_y
    FLOAT32 text_phase[3] = {};     // animated colour offsets of the text
    bool back_forced = false;       // backgrounds drawn whatever their switches
    UINT32 logo_list = 0;           // display list of the logo (0 until drawn)
    // owned: the logo picture, made by dadozidi_init and deleted by
    // dadozidi_release, over the built-in pixels (which it does not own)
    c_img_2d* logo = nullptr;       // owned
    c_dadozidi* object = nullptr;   // the preference object made by dadozidi_init
};
extern overlay_state_rec overlay_state;

// Steps of the frame's layout: the character cell, then the focus, info and
// curve rectangles for a window of that size whose main view starts at
// main_view_y. A negative size grows the area from its offset; a zero size
// hides it.
void overlay_layout(INT32 window_width, INT32 window_height, INT32 main_view_y);

// The timer text: sign, then minutes, seconds and frames (25 a second)
// joined by ":" while the frame is 0 .. 11 and by blanks after; " Shooting"
// or " Looping" follows while the snapshot object is active.
std::string overlay_timer_text(double seconds, bool snap_active, bool snap_shooting);
// The clock text: the dash walks through four places each second (t the
// program time), the three pairs hour, minute, second.
std::string overlay_clock_text(double t, INT32 hour, INT32 minute, INT32 second);

// Makes the preference object (under the preference node), the logo
// picture and the three area viewports; frees them.
void dadozidi_init();
void dadozidi_release();
// The overlay pass, after the scene of each view: the focus, curve and info
// areas, then the turbulence graph over them while it is shown; its
// messages are placed in "dadozidi render".
void dadozidi_render();
// The cursor's choice, made by every overlay pass so that the cursor
// follows the settings and the time the mouse stood still without waiting
// for a move; set by the application at start (null: none).
extern void (*overlay_cursor_set)();
// The focus and info areas; each makes its own step ("dadozidi render
// focus", "dadozidi render info") the place of messages, which the pass
// sets back after it.
void dadozidi_render_focus();
void dadozidi_render_info();
// The program's GL state for overlay drawing.
void dadozidi_gl_state();
// The logo in the lower left corner of the window.
void dadozidi_draw_logo();
// A caption in the lower left corner of the current view (the caller sets
// the colour).
void dadozidi_draw_label(C_PCHAR text);
// Switches Draw_Curve with its switch line "Viewport curve".
void dadozidi_toggle_curve();
// char_width / char_height (0 for a zero height), and its inverse (0 for a
// zero width).
FLOAT32 dadozidi_char_aspect();
FLOAT32 dadozidi_char_aspect_inv();

// The two status lines of the focus area at the current text position
// (ui/overlay_status.cpp).
void dadozidi_status_line();
