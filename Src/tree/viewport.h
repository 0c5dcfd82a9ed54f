#pragma once
// c_viewport: a rectangle of the GL window in pixels (origin at the bottom
// left) that drawing makes current before it draws: the render area, the
// whole window, the frame buffer object in use and the overlay's areas.
// Applying one calls glViewport only when the rectangle differs from the one
// given last (the GL layer's record, shared by the whole program), and
// records which viewport is current. Also the coordinate conversions and
// draw_app_grid. View thread only.
#include "object/obj_ui.h"

class c_viewport : public c_obj_ui {
public:
    explicit c_viewport(c_factory_base* factory = get_factory());
    ~c_viewport() override;
    // Registry name "viewport", label "Viewport", extension "viewport".
    static c_factory_base* get_factory();
    void param_attach() override;

    // glViewport when the rectangle differs from the GL layer's record; in
    // every case this viewport becomes cur.
    void apply();
    // Stores the rectangle and applies it; a width or height not positive
    // becomes 0 and marks the viewport not valid.
    void set_rect(INT32 x, INT32 y, INT32 width, INT32 height);
    // viewport_window set to the window's client size and applied.
    static void set_to_window();
    // glScissor of the rectangle; a null viewport prints the null-pointer line.
    static void do_scissor(const c_viewport* viewport);
    // The viewport a camera's `viewport` row chooses (0 RENDER, 1 CURVE,
    // 2 FOCUS, 3 INFO, 4 WINDOW, 5 FBO, else RENDER), applied and kept in
    // camera_cur; a missing viewport is skipped.
    static void apply_for_camera(INT32 choice);

    // Window pixels to viewport-relative values; every x form and the
    // centred y forms divide by size_x, y_to_unit by size_y; 0 when the
    // divisor is not positive. Clamped forms limit the offset to 0 .. size.
    void to_centered_clamped(FLOAT32 px, FLOAT32 py, FLOAT32& out_x, FLOAT32& out_y) const;
    FLOAT32 x_to_centered_clamped(FLOAT32 px) const;
    FLOAT32 y_to_centered_clamped(FLOAT32 py) const;
    void to_centered(FLOAT32 px, FLOAT32 py, FLOAT32& out_x, FLOAT32& out_y) const;
    FLOAT32 x_to_centered(FLOAT32 px) const;
    FLOAT32 y_to_centered(FLOAT32 py) const;
    FLOAT32 x_to_unit(FLOAT32 px) const;
    FLOAT32 y_to_unit(FLOAT32 py) const;

    INT32 x = 0;
    INT32 y = 0;
    INT32 size_x = 100;
    INT32 size_y = 100;
    bool valid = false;

    // The viewport applied last, and the one the last camera update chose.
    static c_viewport* cur;
    static c_viewport* camera_cur;
};

// The render area, the whole window, the frame buffer object being drawn,
// and the overlay's three areas (null until made; cleared when deleted).
extern c_viewport* viewport_render;
extern c_viewport* viewport_window;
extern c_viewport* viewport_fbo;
extern c_viewport* viewport_focus;
extern c_viewport* viewport_info;
extern c_viewport* viewport_curve;

// Creates the render, window and frame-buffer viewports (under the current
// node) when missing; viewports_free deletes them.
void viewports_create();
void viewports_free();
// Takes the three viewports the environment made (null for any that is not a
// c_viewport).
void viewports_adopt(c_obj_ui* render, c_obj_ui* window, c_obj_ui* fbo);

// x + u x size_x of viewport_render (0 without it).
FLOAT32 render_x_from_unit(FLOAT32 u);

// The reference grid scaled by the application's grid_size, between a push
// and a pop of the GL matrix and of the GL layer's matrix copy.
void draw_app_grid();
// The application's grid size (1 without application); set by it.
extern FLOAT32 (*app_grid_size)();
