// The multiple-screen object (multi_screen.h): its 22-row table, the tile
// stepping, the tile viewport and frustum, the per-tile steps, and its
// plugging into the render pass and the module tree. View thread only.
#include "ui/multi_screen.h"

#include <cmath>

#include "base/print.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"
#include "object/param.h"
#include "render/frame_pass.h"
#include "tree/app_object.h"
#include "tree/tree_state.h"
#include "tree/viewport.h"

// Splits a view into a grid and, for the tile whose indexes are current, narrows the viewport and
// the frustum and adds the camera steps. The work is reached through two sets of callbacks filled
// at start: the render pass uses the application's instance, the module tree an object it passes
// in. Both share cur, the instance that the viewport, frustum and step callbacks read. A walk
// starts with tiles_reset, which puts x_index at -1, so next_screen or an index-setting callback
// must run before a tile's rectangle or frustum is asked for.
c_multi_screen* c_multi_screen::cur = nullptr;

namespace {

constexpr FLOAT32 F_MAX = 3.4028234663852886e+38f;
// 2147483647 has no exact float and would round up to 2^31, which no INT32 holds; this is the
// largest float below that, so the limit itself still converts.
constexpr FLOAT32 I_MAX = 2147483520.0f;
constexpr FLOAT32 I_MIN = -2147483648.0f;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 INT = param_type::Int32;
constexpr INT32 FP = param_type::Fp32;
constexpr INT32 LOCKED_INT = param_type::Int32 | PARAM_TYPE_LOCKED;

// Each row: storage, type, name, default, initial, minimum, maximum.
#define MULTI_SCREEN_ROWS(ROW) \
    ROW(&x_nb, INT, "x_nb", 2, 1, 1, I_MAX) \
    ROW(&x_right_to_left, BOOL, "x_right_to_left", 1, 0, 0, 1) \
    ROW(&x_index, LOCKED_INT, "x_index", 0, 0, I_MIN, I_MAX) \
    ROW(&x_overlap, FP, "x_overlap", 0, 1, -F_MAX, F_MAX) \
    ROW(&x_compensate_frustum, BOOL, "x_compensate_frustum", 0, 1, 0, 1) \
    ROW(&x_rot_step[0], FP, "x_rot_x_step", 1, 0, -F_MAX, F_MAX) \
    ROW(&x_rot_step[1], FP, "x_rot_y_step", 1, 0, -F_MAX, F_MAX) \
    ROW(&x_rot_step[2], FP, "x_rot_z_step", 1, 0, -F_MAX, F_MAX) \
    ROW(&x_sca_step[0], FP, "x_sca_x_step", 1, 0, -F_MAX, F_MAX) \
    ROW(&x_sca_step[1], FP, "x_sca_y_step", 1, 0, -F_MAX, F_MAX) \
    ROW(&x_sca_step[2], FP, "x_sca_z_step", 1, 0, -F_MAX, F_MAX) \
    ROW(&y_nb, INT, "y_nb", 2, 1, 1, I_MAX) \
    ROW(&y_top_to_bottom, BOOL, "y_top_to_bottom", 1, 0, 0, 1) \
    ROW(&y_index, LOCKED_INT, "y_index", 0, 0, I_MIN, I_MAX) \
    ROW(&y_overlap, FP, "y_overlap", 0, 1, -F_MAX, F_MAX) \
    ROW(&y_compensate_frustum, BOOL, "y_compensate_frustum", 0, 1, 0, 1) \
    ROW(&y_rot_step[0], FP, "y_rot_x_step", 1, 0, -F_MAX, F_MAX) \
    ROW(&y_rot_step[1], FP, "y_rot_y_step", 1, 0, -F_MAX, F_MAX) \
    ROW(&y_rot_step[2], FP, "y_rot_z_step", 1, 0, -F_MAX, F_MAX) \
    ROW(&y_sca_step[0], FP, "y_sca_x_step", 1, 0, -F_MAX, F_MAX) \
    ROW(&y_sca_step[1], FP, "y_sca_y_step", 1, 0, -F_MAX, F_MAX) \
    ROW(&y_sca_step[2], FP, "y_sca_z_step", 1, 0, -F_MAX, F_MAX)

// The row list is expanded twice, here for the definitions and in param_bind for the addresses, so
// an index means the same parameter in both. The ina column equals the member initialisers in the
// header; change them together.
const c_param_def multi_screen_params[] = {
#define MULTI_SCREEN_DEF(storage, type, name, def, ina, min, max) {type, name, def, ina, min, max, nullptr, nullptr},
    MULTI_SCREEN_ROWS(MULTI_SCREEN_DEF)
#undef MULTI_SCREEN_DEF
};
static_assert(sizeof(multi_screen_params) / sizeof(multi_screen_params[0]) == c_multi_screen::PARAM_NB,
              "the multiple-screen table has 22 rows");

// The factory pointer is the type test before the cast: get_factory hands out one static object,
// so equal pointers mean this class. Null or an object of another class gives null, which the
// callbacks below take as no tiling.
c_multi_screen* as_screen(c_obj_ui* obj)
{
    return obj && obj->_factory == c_multi_screen::get_factory() ? static_cast<c_multi_screen*>(obj) : nullptr;
}

}  // namespace

c_factory_base* c_multi_screen::get_factory()
{
    static c_factory<c_multi_screen> factory("multi_screen", c_obj_ui::get_factory(), "Multiple Screen",
                                             "multi_screen", nullptr);
    return &factory;
}

c_multi_screen::c_multi_screen(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(multi_screen_params, PARAM_NB);
}

c_multi_screen::~c_multi_screen()
{
    // The callbacks test cur for null and nothing more, so it must not outlive its object. When
    // another instance is current it stays so.
    if (cur == this)
        cur = nullptr;
}

void c_multi_screen::param_bind()
{
    // A table that is missing or shorter than 22 rows stays unbound, because the loop below writes
    // 22 entries.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define MULTI_SCREEN_VALUE(storage, ...) storage,
        MULTI_SCREEN_ROWS(MULTI_SCREEN_VALUE)
#undef MULTI_SCREEN_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

namespace {

// A count of tiles one way, bounded for the walk.
INT32 tiles_walked(INT32 count)
{
    // Counts of 0 or less walk one tile, 3 walks 3, 100 walks 64. With both ways bounded,
    // columns() * rows() is at most 4096 and cannot overflow.
    return count <= 1 ? 1 : count < c_multi_screen::TILES_MAX ? count : c_multi_screen::TILES_MAX;
}

// A count past the bound is named (the print layer bounds the repeats).
void say_past_bound(const c_multi_screen* s, INT32 count, C_PCHAR row)
{
    if (count > c_multi_screen::TILES_MAX)
        ::print_error("%s() %s %s = %d is more than the %d tiles drawn that way: %d are drawn",
                      "c_multi_screen::tiles_reset", s->_name.c_str(), row, count, c_multi_screen::TILES_MAX,
                      c_multi_screen::TILES_MAX);
}

}  // namespace

INT32 c_multi_screen::columns() const
{
    return tiles_walked(x_nb);
}

INT32 c_multi_screen::rows() const
{
    return tiles_walked(y_nb);
}

INT32 c_multi_screen::tiles_reset()
{
    // One before the first tile: next_screen increments before it tests, so its first call lands
    // on column 0 of row 0.
    x_index = -1;
    y_index = 0;
    tile_counter = -1;
    cur = this;
    say_past_bound(this, x_nb, "x_nb");
    say_past_bound(this, y_nb, "y_nb");
    tile_count = columns() * rows();
    return tile_count;
}

void c_multi_screen::update()
{
    tiles_reset();
}

bool c_multi_screen::next_screen()
{
    // After a reset, a 2 by 2 grid gives (0,0), (1,0), (0,1), (1,1). The fifth call returns false
    // and leaves x_index = 2, y_index = 2 and tile_counter = 4, all past the end.
    x_index++;
    tile_counter++;
    if (x_index < columns())
        return true;
    y_index++;
    if (y_index >= rows())
        return false;
    x_index = 0;
    return true;
}

void c_multi_screen::tile_rect(INT32& x, INT32& y, INT32& w, INT32& h) const
{
    const INT32 nx = columns();
    const INT32 ny = rows();
    if (nx > 1) {
        const FLOAT32 tile_w = static_cast<FLOAT32>(w) / static_cast<FLOAT32>(nx);
        // Cutting to whole pixels comes after the multiplication, so the error does not add up: w
        // = 1000 over 7 columns gives 142.857, and column 6 starts at 857, not at 6 * 142 = 852.
        // With x_right_to_left, index 0 becomes column 6.
        const INT64 column = x_right_to_left ? INT64(nx) - 1 - x_index : x_index;
        x = x + static_cast<INT32>(static_cast<FLOAT32>(column) * tile_w);
        w = static_cast<INT32>(tile_w);
    }
    if (ny > 1) {
        const FLOAT32 tile_h = static_cast<FLOAT32>(h) / static_cast<FLOAT32>(ny);
        // Viewport y counts from the bottom, so index 0 is the lowest row unless y_top_to_bottom
        // flips it; with 3 rows it then becomes row 2, the highest.
        const INT64 row = y_top_to_bottom ? INT64(ny) - 1 - y_index : y_index;
        y = y + static_cast<INT32>(static_cast<FLOAT32>(row) * tile_h);
        h = static_cast<INT32>(tile_h);
    }
}

void c_multi_screen::apply_viewport(INT32 x, INT32 y, INT32 w, INT32 h)
{
    // The parameters are copies narrowed in place; without a current instance the whole rectangle
    // is applied.
    if (cur)
        cur->tile_rect(x, y, w, h);
    if (viewport_render)
        viewport_render->set_rect(x, y, w, h);
    else
        GOL::set_viewport(x, y, w > 0 ? w : 0, h > 0 ? h : 0);
}

void c_multi_screen::compute_frustum(FLOAT32& left, FLOAT32& right, FLOAT32& top, FLOAT32& bottom) const
{
    const INT32 nx = columns();
    const INT32 ny = rows();
    if (nx > 1) {
        // c is one tile's width. For -1 to 1 over two columns, overlap 0 gives c = 1, so the tiles
        // see -1..0 and 0..1; overlap 0.5 gives 2 / 1.5 = 1.333, so they see -1..0.333 and
        // -0.333..1; overlap 1 gives c = 2, the whole picture in both.
        const double c = static_cast<double>((right - left) /
                                             (static_cast<FLOAT32>(nx) - x_overlap * static_cast<FLOAT32>(nx - 1)));
        // Without compensation the index plays no part: with overlap 0 both tiles of that example
        // get -0.5..0.5, and the per-tile rotation steps are left to turn the camera.
        if (x_compensate_frustum)
            left = static_cast<FLOAT32>((1.0 - x_overlap) * x_index * c) + left;
        else
            left = left / static_cast<FLOAT32>(nx);
        // Measured from the left bound just moved, so it has to follow it.
        right = static_cast<FLOAT32>(left + c);
    }
    if (ny > 1) {
        const double c = static_cast<double>((top - bottom) /
                                             (static_cast<FLOAT32>(ny) - y_overlap * static_cast<FLOAT32>(ny - 1)));
        if (y_compensate_frustum)
            bottom = static_cast<FLOAT32>((1.0 - y_overlap) * y_index * c) + bottom;
        else
            bottom = bottom / static_cast<FLOAT32>(ny);
        top = static_cast<FLOAT32>(bottom + c);
    }
}

void c_multi_screen::add_rotation_steps(FLOAT32* v) const
{
    for (INT32 k = 0; k < 3; k++) {
        // Column and row steps add up: x_index 2 with a step of 15 and y_index 1 with a step of 5
        // add 35. Index 0 adds nothing.
        v[k] = std::fma(static_cast<FLOAT32>(x_index), x_rot_step[k], v[k]);
        v[k] = std::fma(static_cast<FLOAT32>(y_index), y_rot_step[k], v[k]);
    }
}

void c_multi_screen::add_scale_steps(FLOAT32* v) const
{
    for (INT32 k = 0; k < 3; k++) {
        // Scale steps are added too, not multiplied: a scale of 1 with a step of 0.1 is 1.2 at
        // x_index 2.
        v[k] = std::fma(static_cast<FLOAT32>(x_index), x_sca_step[k], v[k]);
        v[k] = std::fma(static_cast<FLOAT32>(y_index), y_sca_step[k], v[k]);
    }
}

// ---------------------------------------------------------------- plugging

void multi_screen_plug()
{
    // The render pass: the application's instance tiles the main view.
    render_service.multi_screen_cells = [](INT32& x_nb, INT32& y_nb) {
        c_multi_screen* s = as_screen(c_app::multi_screen);
        if (s == nullptr)
            return false;
        // Resetting makes the application's instance current and leaves x_index at -1 until a cell
        // is selected.
        s->tiles_reset();
        x_nb = s->columns();
        y_nb = s->rows();
        return true;
    };
    render_service.multi_screen_cell_select = [](INT32 x_index, INT32 y_index, INT32 cell_index) {
        c_multi_screen* s = as_screen(c_app::multi_screen);
        if (s == nullptr)
            return;
        c_multi_screen::cur = s;
        s->x_index = x_index;
        s->y_index = y_index;
        s->tile_counter = cell_index;
    };
    render_service.multi_screen_apply_viewport = [](FLOAT32 x, FLOAT32 y, FLOAT32 w, FLOAT32 h) {
        c_multi_screen::apply_viewport(static_cast<INT32>(x), static_cast<INT32>(y), static_cast<INT32>(w),
                                       static_cast<INT32>(h));
    };
    // The main camera: the current instance's frustum and steps.
    render_service.multi_screen_frustum = [](FLOAT32& left, FLOAT32& right, FLOAT32& top, FLOAT32& bottom) {
        if (c_multi_screen::cur == nullptr)
            return false;
        c_multi_screen::cur->compute_frustum(left, right, top, bottom);
        return true;
    };
    render_service.multi_screen_steps = [](FLOAT32* rotation, FLOAT32* scale) {
        c_multi_screen* s = c_multi_screen::cur;
        if (s == nullptr)
            return false;
        s->add_rotation_steps(rotation);
        s->add_scale_steps(scale);
        return true;
    };
    // The module tree: a module's own instance.
    multi_screen_service.cells = [](c_obj_ui* obj, INT32& columns, INT32& rows) {
        // Unlike the render pass's query, this one leaves the counters and cur alone.
        c_multi_screen* s = as_screen(obj);
        if (s == nullptr)
            return false;
        columns = s->columns();
        rows = s->rows();
        return true;
    };
    multi_screen_service.current = []() -> c_obj_ui* { return c_multi_screen::cur; };
    // The application's instance tiles the view: while the render pass walks
    // its tiles, a module's own instance does not replace it.
    multi_screen_service.make_current = [](c_obj_ui* obj) {
        c_multi_screen* app = as_screen(c_app::multi_screen);
        // A null obj also ends here while the application's instance is current, so a module
        // without tiling cannot clear it.
        if (app && c_multi_screen::cur == app && obj != app)
            return;
        c_multi_screen* s = as_screen(obj);
        if (s)
            s->tiles_reset();
        else
            c_multi_screen::cur = nullptr;
    };
    multi_screen_service.cell_set = [](c_obj_ui* obj, INT32 index, INT32 column, INT32 row) {
        // This does not change cur: make_current has to have chosen the instance for the viewport
        // to follow these indexes.
        if (c_multi_screen* s = as_screen(obj)) {
            s->tile_counter = index;
            s->x_index = column;
            s->y_index = row;
        }
    };
    multi_screen_service.cell_index = [](c_obj_ui* obj) {
        c_multi_screen* s = as_screen(obj);
        // -1 means either no instance or one that was reset and has not reached a tile.
        return s ? s->tile_counter : -1;
    };
    // A module without a viewport of its own draws inside the current tile.
    multi_screen_service.apply_viewport = [](c_obj_ui*, INT32 x, INT32 y, INT32 w, INT32 h) {
        c_multi_screen::apply_viewport(x, y, w, h);
    };
}
