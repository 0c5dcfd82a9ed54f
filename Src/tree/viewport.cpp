// c_viewport, its table (each row naming its storage), the process-wide
// viewports, the conversions and the application grid (viewport.h).
// View thread only.
#include "tree/viewport.h"

#include <algorithm>
#include <iterator>

#include "base/print.h"
#include "draw/grid.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"
#include "object/param.h"
#include "render/frame_pass.h"

// Keeps pixel rectangles as objects and makes one of them current for GL. Writers go through
// set_rect, which stores the rectangle and hands it to apply; apply_for_camera picks one of the
// process-wide viewports and applies it too. The conversions only read the stored rectangle, so
// they follow the last set_rect, not the viewport GL has current. The global pointers and the two
// static ones are shared state, and the destructor empties those that name the dying object.
c_viewport* c_viewport::cur = nullptr;
c_viewport* c_viewport::camera_cur = nullptr;
c_viewport* viewport_render = nullptr;
c_viewport* viewport_window = nullptr;
c_viewport* viewport_fbo = nullptr;
c_viewport* viewport_focus = nullptr;
c_viewport* viewport_info = nullptr;
c_viewport* viewport_curve = nullptr;
FLOAT32 (*app_grid_size)() = nullptr;

namespace {

// The next float up is 2147483648, which no longer fits an INT32.
constexpr FLOAT32 INT_MAX_FLOAT = 2147483520.f;
constexpr FLOAT32 INT_MIN_FLOAT = -2147483648.f;
constexpr INT32 OUT_INT = param_type::Int32 | PARAM_TYPE_LOCKED;

// Each row: storage, type, name, default, inactive, min, max. The rectangle
// is shown only; set_rect writes it.
#define VIEWPORT_ROWS(ROW) \
    ROW(&x, OUT_INT, "x", 0, 0, INT_MIN_FLOAT, INT_MAX_FLOAT) \
    ROW(&size_x, OUT_INT, "size_x", 0, 0, INT_MIN_FLOAT, INT_MAX_FLOAT) \
    ROW(&y, OUT_INT, "y", 0, 0, INT_MIN_FLOAT, INT_MAX_FLOAT) \
    ROW(&size_y, OUT_INT, "size_y", 0, 0, INT_MIN_FLOAT, INT_MAX_FLOAT)
// Both macros expand the same row list: this one drops the storage and keeps the definition, the
// next keeps the storage alone. That is why index i means the same row in both arrays.
#define VIEWPORT_DEF(storage, ...) {__VA_ARGS__},
#define VIEWPORT_VALUE(storage, ...) storage,

const c_param_def viewport_defs[] = {VIEWPORT_ROWS(VIEWPORT_DEF)};
constexpr INT32 VIEWPORT_DEFS_NB = 4;
static_assert(std::size(viewport_defs) == VIEWPORT_DEFS_NB);

c_viewport* viewport_of(c_obj_ui* obj)
{
    // The factory must be exactly this one, so an object made by a derived class's factory gives
    // null as well.
    return obj && obj->_factory == c_viewport::get_factory() ? static_cast<c_viewport*>(obj) : nullptr;
}

FLOAT32 clamp_offset(FLOAT32 offset, INT32 size)
{
    // std::clamp needs a size that is not negative; set_rect stores none below 0.
    return std::clamp(offset, 0.f, static_cast<FLOAT32>(size));
}

}  // namespace

c_factory_base* c_viewport::get_factory()
{
    static c_factory<c_viewport> factory("viewport", c_obj_ui::get_factory(), "Viewport", "viewport", nullptr);
    return &factory;
}

c_viewport::c_viewport(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(viewport_defs, VIEWPORT_DEFS_NB);
}

c_viewport::~c_viewport()
{
    if (cur == this)
        cur = nullptr;
    if (camera_cur == this)
        camera_cur = nullptr;
    // The loop goes on after a match, since viewports_adopt can put one object in several slots.
    for (c_viewport** slot : {&viewport_render, &viewport_window, &viewport_fbo, &viewport_focus, &viewport_info,
                              &viewport_curve})
        if (*slot == this)
            *slot = nullptr;
}

void c_viewport::param_attach()
{
    // With fewer rows than the table has, get_param would be asked for rows that are not there.
    if (_params.nb < VIEWPORT_DEFS_NB)
        return;
    // Expanded inside a member, so &x and the rest are the fields of this object.
    void* const values[] = {VIEWPORT_ROWS(VIEWPORT_VALUE)};
    for (INT32 i = 0; i < VIEWPORT_DEFS_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_viewport::apply()
{
    GOL::set_viewport(x, y, size_x, size_y);
    cur = this;
}

void c_viewport::set_rect(INT32 new_x, INT32 new_y, INT32 width, INT32 height)
{
    // Starts true and either check below can clear it: set_rect(10, 20, -5, 50) stores 10, 20, 0,
    // 50, leaves valid false and still applies the rectangle.
    valid = true;
    if (width <= 0) {
        valid = false;
        width = 0;
    }
    if (height <= 0) {
        valid = false;
        height = 0;
    }
    x = new_x;
    y = new_y;
    size_x = width;
    size_y = height;
    apply();
}

void c_viewport::set_to_window()
{
    if (viewport_window == nullptr)
        return;
    viewport_window->set_rect(0, 0, static_cast<INT32>(render_geometry.window_w),
                              static_cast<INT32>(render_geometry.window_h));
}

void c_viewport::do_scissor(const c_viewport* viewport)
{
    if (viewport == nullptr) {
        print_null_pointer("c_viewport::do_scissor");
        return;
    }
    // Sets the scissor box only; it has no effect unless GL_SCISSOR_TEST is enabled, which is left
    // to the caller.
    qgl::glScissor(viewport->x, viewport->y, viewport->size_x, viewport->size_y);
}

void c_viewport::apply_for_camera(INT32 choice)
{
    // Stands for choice 0 and for values outside the cases.
    c_viewport* chosen = viewport_render;
    switch (choice) {
    case 1: chosen = viewport_curve; break;
    case 2: chosen = viewport_focus; break;
    case 3: chosen = viewport_info; break;
    case 4:
        // Takes the window's present size first, as it may have changed since the viewport was
        // last set.
        set_to_window();
        chosen = viewport_window;
        break;
    case 5: chosen = viewport_fbo; break;
    default: break;
    }
    // Leaves cur and camera_cur as they were.
    if (chosen == nullptr)
        return;
    chosen->apply();
    camera_cur = chosen;
}

void c_viewport::to_centered_clamped(FLOAT32 px, FLOAT32 py, FLOAT32& out_x, FLOAT32& out_y) const
{
    out_x = x_to_centered_clamped(px);
    out_y = y_to_centered_clamped(py);
}

FLOAT32 c_viewport::x_to_centered_clamped(FLOAT32 px) const
{
    if (size_x <= 0)
        return 0;
    // With x = 100 and size_x = 200, pixel 150 gives 50 / 200 - 0.5 = -0.25, and pixel 350 is held
    // at offset 200 and gives 0.5.
    return clamp_offset(px - static_cast<FLOAT32>(x), size_x) / static_cast<FLOAT32>(size_x) - 0.5f;
}

FLOAT32 c_viewport::y_to_centered_clamped(FLOAT32 py) const
{
    if (size_x <= 0)
        return 0;
    // Dividing by the width keeps one unit equally long on both axes. In a 200 x 100 viewport y
    // therefore runs from -50 / 200 = -0.25 to 0.25, while x runs from -0.5 to 0.5.
    return (clamp_offset(py - static_cast<FLOAT32>(y), size_y) - static_cast<FLOAT32>(size_y) / 2) /
           static_cast<FLOAT32>(size_x);
}

void c_viewport::to_centered(FLOAT32 px, FLOAT32 py, FLOAT32& out_x, FLOAT32& out_y) const
{
    out_x = x_to_centered(px);
    out_y = y_to_centered(py);
}

FLOAT32 c_viewport::x_to_centered(FLOAT32 px) const
{
    if (size_x <= 0)
        return 0;
    // Pixels outside go past the half: x = 100, size_x = 200 and pixel 350 give 0.75.
    return (px - static_cast<FLOAT32>(x)) / static_cast<FLOAT32>(size_x) - 0.5f;
}

FLOAT32 c_viewport::y_to_centered(FLOAT32 py) const
{
    if (size_x <= 0)
        return 0;
    return ((py - static_cast<FLOAT32>(y)) - static_cast<FLOAT32>(size_y) / 2) / static_cast<FLOAT32>(size_x);
}

FLOAT32 c_viewport::x_to_unit(FLOAT32 px) const
{
    return size_x <= 0 ? 0 : (px - static_cast<FLOAT32>(x)) / static_cast<FLOAT32>(size_x);
}

FLOAT32 c_viewport::y_to_unit(FLOAT32 py) const
{
    return size_y <= 0 ? 0 : (py - static_cast<FLOAT32>(y)) / static_cast<FLOAT32>(size_y);
}

void viewports_create()
{
    for (c_viewport** slot : {&viewport_render, &viewport_window, &viewport_fbo})
        if (*slot == nullptr)
            *slot = c_obj_ui::obj_new<c_viewport>(nullptr);
}

void viewports_free()
{
    for (c_viewport** slot : {&viewport_render, &viewport_window, &viewport_fbo}) {
        c_viewport* viewport = *slot;
        *slot = nullptr;
        // The destructor also empties any other slot holding this object, so one that sits in two
        // slots is deleted once.
        delete viewport;
    }
}

void viewports_adopt(c_obj_ui* render, c_obj_ui* window, c_obj_ui* fbo)
{
    viewport_render = viewport_of(render);
    viewport_window = viewport_of(window);
    viewport_fbo = viewport_of(fbo);
}

FLOAT32 render_x_from_unit(FLOAT32 u)
{
    if (viewport_render == nullptr)
        return 0;
    // The inverse of x_to_unit for this viewport: x = 100, size_x = 200 and u = 0.25 give 150. u
    // is not limited to 0 .. 1.
    return static_cast<FLOAT32>(viewport_render->x) + u * static_cast<FLOAT32>(viewport_render->size_x);
}

void draw_app_grid()
{
    qgl::glPushMatrix();
    GOL::push_matrix();
    const FLOAT32 size = app_grid_size ? app_grid_size() : 1.f;
    if (size != 1.f) {
        qgl::glScalef(size, size, size);
        // Repeats glScalef on the copy: in GL's column-major order the first 12 values are the
        // three axis columns, and the translation column after them stays unscaled. Without this
        // the copy would differ from the GL matrix while the grid draws.
        for (INT32 i = 0; i < 12; i++)
            GOL::matrix_cur[i] *= size;
    }
    draw_grid(0);
    qgl::glPopMatrix();
    GOL::pop_matrix();
}
