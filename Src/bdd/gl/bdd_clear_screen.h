#pragma once
// c_bdd_clear_screen: the clear-screen module ("bdd_clear_screen", "Clear
// screen", sub menu "Render"). It clears the buffers of the current drawing
// target (the window, or the frame buffer object being drawn into): colour,
// depth, stencil and accumulation, each on request, optionally only inside
// the current viewport; instead of clearing the colour it can fade it with a
// trail, a quad over the viewport in the clear colour whose alpha halves an
// image's contrast in trail_time seconds at trail_fps frames a second.
// Three roles: the global object made with the render nodes (updated at the
// frame start, drawn before each view's modules), the child of every frame
// buffer object, and a module a layer holds. update always runs before draw
// in the same frame. Also the operations on the global object that the
// actions and menus use. View thread only.
#include "bdd/bdd.h"

class c_bdd_clear_screen : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 18;
    static constexpr INT32 COLOR_NB = 12;
    // The vertices of the trail's quad strip: (0, k) and (1, k), k = 0 .. 16.
    static constexpr INT32 TRAIL_BAND_NB = 16;
    static constexpr INT32 TRAIL_VERTEX_NB = 2 * (TRAIL_BAND_NB + 1);

    explicit c_bdd_clear_screen(c_factory_base* factory = get_factory());
    ~c_bdd_clear_screen() override;
    static c_factory_base* get_factory();
    // Option i of color_index ("CUSTOM", "BLACK", .. "MAGENTA"); null
    // outside 0 .. 11.
    static C_PCHAR color_name(INT32 i);
    // Red, green and blue of a table entry 1 .. 11 (entry 0, "CUSTOM", is
    // computed from the custom components); false outside 1 .. 11.
    static bool color_of(INT32 index, FLOAT32 rgb[3]);

    // clear_rgba, trail_alpha and clear_color_now; nothing while inactive.
    void update() override;
    // The clears, then the trail when the colour is not cleared; nothing
    // while inactive. Nothing is restored but the scissor test.
    void draw() override;
    // The header row to the name, every other row to the object's fields.
    void param_attach() override;

    // Parameters.
    bool viewport_only = false;
    bool color = true;
    INT32 color_index = 1;  // "BLACK"
    FLOAT32 color_red = 0;
    FLOAT32 color_green = 0;
    FLOAT32 color_blue = 0;
    FLOAT32 color_grey = 0;
    FLOAT32 color_alpha = 1;
    FLOAT32 trail_time = 1;
    FLOAT32 trail_fps = 30;
    FLOAT32 trail_alpha = -1;  // computed; -1 until the first update
    bool depth = true;
    FLOAT32 depth_value = 1;
    bool stencil = false;
    INT32 stencil_value = 0;
    bool accum = false;

    // Computed by update.
    FLOAT32 clear_rgba[4] = {0, 0, 0, 1};
    // draw clears the colour buffer (false: it draws the trail instead).
    bool clear_color_now = true;

    // The global object, made by create_global; null before and after.
    static c_bdd_clear_screen* global;
    // Makes the global object when there is none (it stays where new objects
    // are born). Null, with "%s() can't allocate object", when it can't be
    // made.
    static c_bdd_clear_screen* create_global();

    // Sets the scissor box to the current viewport (the module tree's
    // c_viewport::do_scissor, set at start). While null, the null-pointer
    // debug line of a missing viewport and the box stays.
    static void (*scissor_to_viewport)();

    // The trail's vertices, built on first use and shared by every object;
    // null when they can't be allocated.
    static const FLOAT32* trail_vertices();
};

// Registers the class and makes it the class of every frame buffer
// object's clear-screen child. Once at start.
void clear_screen_plug();

// Operations on the global clear-screen object. Each does nothing (and a
// flip answers false) when there is none.
// The colour clearing: on or off, or flipped with the new state answered.
void clear_screen_set_color(bool on);
bool clear_screen_flip_color();
// The depth clearing, the same way.
void clear_screen_set_depth(bool on);
bool clear_screen_flip_depth();
// color_index, clamped to 0 .. 11.
void clear_screen_set_color_index(INT32 index);
// The next (forward) or previous option of color_index, wrapping around:
// the looping increment or decrement of the first symbolic parameter named
// "color_index" (compared without case); nothing when there is none.
void clear_screen_step_color_index(bool forward);
// The global object's update and draw, and whether it clears the colour
// this frame (false without one).
void clear_screen_global_update();
void clear_screen_global_draw();
bool clear_screen_global_color_now();
