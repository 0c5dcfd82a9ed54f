// The voxel module (bdd_voxel.h): its factory and parameter rows, its
// lifetime, the lines of points and their growth, the frame update with the
// box region, the output image, the drawing of the LEDs, and the colours and
// colour maps. Painting and the buffer operations are in bdd_voxel_paint.cpp.
// View thread only.
#include "bdd/point/bdd_voxel.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/mem.h"
#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "bdd/img_bank.h"
#include "draw/shapes.h"
#include "draw/spheres.h"
#include "gol/core/gol_stack.h"
#include "gol/tex/pixel_format.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The index of a label is the value of blend_mode, whose row allows 0 to 4 for these five entries.
// A label added or moved here changes what stored values mean, and the row's maximum has to
// follow; the null ends the list.
const char* const blend_labels[] = {"REPLACE", "OVER", "ADD_USING_ALPHA", "ADD", "MAX", nullptr};

constexpr UINT64 POINT_ALIGN = 64;

}  // namespace

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define VOXEL_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&point_nb, Int32, "point_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&line_nb, Int32, "line_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&blend_mode, Symbolic, "blend_mode", 4, 3, 0, 4, blend_labels, 0) \
    ROW(&color_base_param[0], Fp32, "color_base_red", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&color_base_param[1], Fp32, "color_base_green", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&color_base_param[2], Fp32, "color_base_blue", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&color_base_param[4], Fp32, "color_base_grey", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&color_base_param[3], Fp32, "color_base_alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Render Transfo...", 7, 0, 0, 0, nullptr, KEPT) \
    ROW(&scale_param[0], Fp32, "scale_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_param[1], Fp32, "scale_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_param[2], Fp32, "scale_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_factor, Fp32, "scale_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset[0], Fp32, "offset_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset[1], Fp32, "offset_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset[2], Fp32, "offset_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Render Color...", 10, 0, 0, 0, nullptr, KEPT) \
    ROW(&offset_param[0], Fp32, "render_color_offset_red", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset_param[1], Fp32, "render_color_offset_green", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset_param[2], Fp32, "render_color_offset_blue", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset_param[4], Fp32, "render_color_offset_grey", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset_param[3], Fp32, "render_color_offset_alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&factor_param[0], Fp32, "render_color_factor_red", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&factor_param[1], Fp32, "render_color_factor_green", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&factor_param[2], Fp32, "render_color_factor_blue", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&factor_param[4], Fp32, "render_color_factor_grey", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&factor_param[3], Fp32, "render_color_factor_alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&led_size, Fp32, "led_size", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&led_as_sphere, Bool, "led_as_sphere", 1, 0, 0, 1, nullptr, 0) \
    ROW(&led_arc_segment_nb, Int32, "led_arc_segment_nb", 6, 3, 3, I_MAX, nullptr, 0) \
    ROW(&image_compute, Bool, "image_compute", 1, 0, 0, 1, nullptr, 0) \
    ROW(&image_compute_use_alpha, Bool, "image_compute_use_alpha", 0, 1, 0, 1, nullptr, 0) \
    ROW(&image_size[0], Int32, "image_size_x", 5, 4, 4, c_bdd_voxel::IMAGE_SIZE_MAX, nullptr, 0) \
    ROW(&image_size[1], Int32, "image_size_y", 5, 4, 4, c_bdd_voxel::IMAGE_SIZE_MAX, nullptr, 0) \
    ROW(&image_save_trig, Bool, "image_save_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Out...", 6, 0, 0, 0, nullptr, KEPT) \
    ROW(&bounds[0], Fp32, "min_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounds[1], Fp32, "min_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounds[2], Fp32, "min_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounds[3], Fp32, "max_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounds[4], Fp32, "max_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounds[5], Fp32, "max_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Box...", 13, 0, 0, 0, nullptr, KEPT) \
    ROW(&box_force, Bool, "box_force", 1, 0, 0, 1, nullptr, 0) \
    ROW(&box_disable, Bool, "box_disable", 1, 0, 0, 1, nullptr, 0) \
    ROW(&box_center[0], Fp32, "box_center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_center[1], Fp32, "box_center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_center[2], Fp32, "box_center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_range[0], Fp32, "box_range_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_range[1], Fp32, "box_range_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_range[2], Fp32, "box_range_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_inverse, Bool, "box_inverse", 1, 0, 0, 1, nullptr, 0) \
    ROW(&force_param[0], Fp32, "force_red", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&force_param[1], Fp32, "force_green", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&force_param[2], Fp32, "force_blue", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&force_param[3], Fp32, "force_grey", 0, 1, -F_MAX, F_MAX, nullptr, 0)

namespace {
// The row list is expanded twice, here into definitions and in param_attach into storage pointers,
// so both arrays keep the same order. On a group row the first number matches the rows that belong
// to it, e.g. 7 for "Render Transfo...": four scale rows and three offset rows. A row added to a
// group needs that number raised too.
const c_param_def voxel_params[] = {VOXEL_ROWS(BDD_ROW_DEF)};
// PARAM_NB is also the count handed to param_init_with and bind, so a row added without raising it
// stops the build here instead of leaving a parameter unbound.
static_assert(std::size(voxel_params) == c_bdd_voxel::PARAM_NB, "one row per parameter");
}  // namespace

// ------------------------------------------------------------ colour map

void c_color_map::set_image(c_img_2d* img)
{
    image = img;
}

void c_color_map::reset()
{
    image = nullptr;
    set(0, 0, 1, 1);
}

void c_color_map::set(FLOAT32 uo, FLOAT32 vo, FLOAT32 us, FLOAT32 vs)
{
    u_offset = uo;
    v_offset = vo;
    u_scale = us;
    v_scale = vs;
}

// ------------------------------------------------------------ lifetime

namespace {
// The descriptor exists before the first module is made.
[[maybe_unused]] const c_factory_base* const voxel_factory_at_start = c_bdd_voxel::get_factory();
}  // namespace

// The descriptor is a function-local static, built at the first call. The parent's get_factory()
// runs as one of its arguments, so the parent descriptor is ready first, whatever order the
// program's static objects start in.
c_factory_base* c_bdd_voxel::get_factory()
{
    static c_factory<c_bdd_voxel> factory("bdd_voxel", c_bdd_multiple::get_factory(), "Voxel", "voxel",
                                          "sub_menu=\"Point\";");
    return &factory;
}

// A derived module passes its own descriptor; a null one falls back to this class's.
c_bdd_voxel::c_bdd_voxel(c_factory_base* factory) : c_bdd_multiple(factory ? factory : get_factory())
{
    reset_state();
}

c_bdd_voxel::~c_bdd_voxel()
{
    // Inside a destructor the virtual call resolves to this class's dealloc, so an override in a
    // derived class does not run from here.
    dealloc();
}

// Brings the colours, counts, bounds, parameters and colour maps to their starting state. It
// leaves the point and line blocks and their capacities alone.
void c_bdd_voxel::reset_state()
{
    for (INT32 i = 0; i < COLOR_NB; ++i) {
        std::fill(colors[i], colors[i] + 4, 0.f);
        // Used colours are pointers into this object's own table, not copies: a later set_color
        // shows through them at once. For the same reason a bytewise copy of the module would
        // still point into the old one.
        colors_used[i] = colors[i];
    }
    // Base and complement are both 0 until the first update derives them, so a point drawn before
    // that gets red, green and blue of 0 whatever its buffers hold.
    std::fill(color_base, color_base + 4, 0.f);
    std::fill(color_base_complement, color_base_complement + 4, 0.f);
    point_nb = 0;
    line_nb = 0;
    std::fill(bounds, bounds + 6, 0.f);
    param_init_with(voxel_params, PARAM_NB);
    if (image_out != nullptr) {
        static const FLOAT32 start[4] = {0, 0.5f, 0.5f, 1};
        c_img_2d::fill_rgba(image_out, start);
    }
    for (INT32 i = 0; i < COLOR_NB; ++i) {
        color_maps[i].reset();
        // Used map i starts as map i, again by pointer, so an image set later in that slot is seen
        // without selecting it again.
        color_maps_used[i] = &color_maps[i];
    }
}

void c_bdd_voxel::param_attach()
{
    // Without parameter data there is nothing to bind to.
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    // One address per row, in the order of voxel_params; group rows have no storage and give null.
    void* const values[] = {VOXEL_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_bdd_voxel::dealloc()
{
    // The size passed is the capacity, not the count of points in use, because it has to match
    // what grow_points obtained. The capacities may therefore be zeroed only after both blocks are
    // freed.
    mem::free_aligned_script(points, static_cast<UINT64>(point_capacity) * sizeof(st_voxel_point),
                             "c_bdd_voxel::dealloc");
    mem::free_aligned_script(line_starts, static_cast<UINT64>(line_capacity) * sizeof(INT32), "c_bdd_voxel::dealloc");
    // With null pointers and zero capacities a second dealloc, such as the destructor's after an
    // explicit one, doesn't free the same block again.
    points = nullptr;
    line_starts = nullptr;
    // Nothing is held any more: no draw, paint or operation may reach the
    // freed blocks.
    point_capacity = point_nb = line_capacity = line_nb = 0;
}

// ------------------------------------------------------------ points and lines

bool c_bdd_voxel::grow_points(INT32 need)
{
    // Capacity never shrinks here; a request that already fits leaves the block, and pointers into
    // it, where they are.
    if (need <= point_capacity)
        return true;
    print_good_news("alloc_point before %d", need);
    // Room for twice the need, at least 256 records, so that adding line after line seldom
    // reallocates: a need of 100 gives 256, a need of 300 gives 600. The doubling is done in 64
    // bits since twice a large INT32 would overflow.
    const INT64 want = 2 * static_cast<INT64>(need) < 255 ? 256 : 2 * static_cast<INT64>(need);
    // Capacities are INT32, so the doubled figure must fit as well: a need of 1073741823 passes
    // with 2147483646, while 1073741824 is refused.
    if (want > INT32_MAX) {
        ::print_error("%s() can't hold %d points", "c_bdd_voxel::alloc_point", need);
        return false;
    }
    // The points are as many as scripts ask for: their block shares the
    // script blocks' budget, and one the machine can not hold is refused.
    void* block = mem::realloc_aligned_script(points, static_cast<UINT64>(point_capacity) * sizeof(st_voxel_point),
                                              static_cast<UINT64>(want) * sizeof(st_voxel_point), POINT_ALIGN,
                                              "REALLOC_ALIGNED");
    if (block == nullptr)
        return false;  // the old block, its counts and capacity stay
    // The block may have moved: pointers from get_point_pt and references to points taken before
    // this are no longer valid.
    points = static_cast<st_voxel_point*>(block);
    point_capacity = static_cast<INT32>(want);
    print_good_news("alloc_point OK now %d", point_capacity);
    return true;
}

// Same growth rule as grow_points, for the array that holds each line's first point index.
bool c_bdd_voxel::grow_lines(INT32 need)
{
    if (need <= line_capacity)
        return true;
    print_good_news("alloc_index before %d", need);
    const INT64 want = 2 * static_cast<INT64>(need) < 255 ? 256 : 2 * static_cast<INT64>(need);
    if (want > INT32_MAX) {
        ::print_error("%s() can't hold %d lines", "c_bdd_voxel::alloc_index", need);
        return false;
    }
    void* block = mem::realloc_aligned_script(line_starts, static_cast<UINT64>(line_capacity) * sizeof(INT32),
                                              static_cast<UINT64>(want) * sizeof(INT32), POINT_ALIGN,
                                              "REALLOC_ALIGNED");
    if (block == nullptr)
        return false;
    line_starts = static_cast<INT32*>(block);
    line_capacity = static_cast<INT32>(want);
    print_good_news("alloc_index OK now %d", line_capacity);
    return true;
}

// Widens the box and never narrows it. As the bounds start from 0 after a reset or an erase, the
// box also takes in the origin: a first point at x = 5 gives min 0 and max 5.
void c_bdd_voxel::extend_bounds(const FLOAT32* p)
{
    for (INT32 a = 0; a < 3; ++a) {
        if (!(p[a] >= bounds[a]))
            bounds[a] = p[a];
        if (p[a] > bounds[3 + a])
            bounds[3 + a] = p[a];
    }
}

bool c_bdd_voxel::add_point(const FLOAT32* p)
{
    // Unlike add_point_line_y this doesn't grow the block. After dealloc the pointer is null and
    // the capacity 0, so the point is refused.
    if (points == nullptr || point_nb >= point_capacity)
        return false;
    st_voxel_point& v = points[point_nb++];
    std::memset(v.buffers, 0, sizeof v.buffers);
    v.x = p[0];
    v.y = p[1];
    v.z = p[2];
    // Of no line, shown from its buffer, outside every image.
    v.line_nb = 0;
    v.image_x = v.image_y = -1;
    v.on = 1;
    v.forced = 0;
    extend_bounds(p);
    return true;
}

// Makes room first, then records where the line starts and appends its points one after the other.
// Two lines of 4 give line_starts 0 and 4, and line_nb fields 4, 0, 0, 0, 4, 0, 0, 0; line_range
// relies on this layout.
void c_bdd_voxel::add_point_line_y(const FLOAT32* p, FLOAT32 step, INT32 count, INT32 value)
{
    if (count <= 0)
        return;
    // A line's points are the pixels of one column of the output image:
    // never more than the tallest image has rows.
    if (count > IMAGE_SIZE_MAX) {
        ::print_error("%s() a line of %d points is more than the %d rows of the tallest output image: refused",
                      "c_bdd_voxel::add_point_line_y", count, IMAGE_SIZE_MAX);
        return;
    }
    // Written as a subtraction so that the test itself can't overflow; it makes point_nb + count
    // below fit in an INT32.
    if (count > INT32_MAX - point_nb) {
        ::print_error("%s() can't hold %d more points", "c_bdd_voxel::add_point_line_y", count);
        return;
    }
    // Both blocks are grown before anything is written, so a failure of either leaves the counts
    // and the existing lines as they were. At worst the point block stays larger than needed.
    if (!grow_points(point_nb + count) || !grow_lines(line_nb + 1))
        return;
    // Must come before the loop, while point_nb is still the index of the line's first point.
    line_starts[line_nb++] = point_nb;
    for (INT32 i = 0; i < count; ++i) {
        st_voxel_point& v = points[point_nb++];
        std::memset(v.buffers, 0, sizeof v.buffers);
        v.x = p[0];
        // Each height from its index, so that the last points of a long line
        // carry no sum of rounding.
        v.y = p[1] + static_cast<FLOAT32>(i) * step;
        v.z = p[2];
        const FLOAT32 at[3] = {v.x, v.y, v.z};
        extend_bounds(at);
        // Image rows run against the index: in a line of 4, point 0 goes to row 3 and point 3 to
        // row 0. With a positive step the highest point is thus in row 0.
        v.image_y = count - 1 - i;
        v.on = 1;
        v.forced = 0;
        // The value is not checked here; compute_image skips points whose column lies outside the
        // image.
        v.image_x = value;
        v.line_nb = i == 0 ? count : 0;
    }
}

// Finds a line's points from its start index and the count kept on its first point. The outputs
// are meaningful only when it returns true, as first may already be written on a failure.
bool c_bdd_voxel::line_range(INT32 line, INT32* first, INT32* count) const
{
    if (line < 0 || line >= line_nb || line_starts == nullptr)
        return false;
    *first = line_starts[line];
    // Guards the read of points[*first]; the minimum after it keeps the range within the points in
    // use.
    if (*first < 0 || *first >= point_nb)
        return false;
    *count = std::min(points[*first].line_nb, point_nb - *first);
    return *count > 0;
}

// Sets flags only. They take effect when point_color is next asked, where forced comes before on:
// a line set with on false and forced true shows the force colour, not black.
void c_bdd_voxel::set_line_y(INT32 line, bool on, bool forced)
{
    // Tested here as well as in line_range, which fails silently, so that a bad index gets its
    // message.
    if (line < 0 || line >= line_nb) {
        print_error("no line y with index %d.", line);
        return;
    }
    INT32 first = 0, count = 0;
    if (!line_range(line, &first, &count))
        return;
    for (INT32 k = first; k < first + count; ++k) {
        points[k].on = on ? 1 : 0;
        points[k].forced = forced ? 1 : 0;
    }
}

void c_bdd_voxel::erase_points()
{
    // The old records stay in memory beyond the count and are overwritten by later points, which
    // is why both adding methods clear the buffers and set every field.
    point_nb = 0;
    line_nb = 0;
    std::fill(bounds, bounds + 6, 0.f);
}

FLOAT32* c_bdd_voxel::get_point_pt(INT32 index)
{
    if (index < 0 || index >= point_nb)
        return nullptr;
    // Points at x, with y and z right behind it in the record. It holds until the block grows or
    // is freed, and a position written through it does not update the bounds.
    return &points[index].x;
}

// ------------------------------------------------------------ frame

void c_bdd_voxel::update()
{
    // The layer's bank slot is claimed and sized only for an image made or
    // saved here: otherwise it belongs to whoever else fills it (a file, a
    // TUIO layer, a camera).
    if (image_compute || image_save_trig)
        get_img();
    else
        image_out = nullptr;
    // Needs the get_img above, which sets image_out; compute_image does nothing when that gave no
    // valid image.
    if (image_compute)
        compute_image();
    // Comes after compute_image so that the file gets this frame's pixels. With image_compute off,
    // the image is saved as the slot holds it. The trigger is cleared only once write has been
    // called: without a valid image or a file name it stays set and the next update tries again.
    if (image_save_trig) {
        c_img_2d* image = get_valid_img();
        o_str name;
        if (image != nullptr && bdd_layer_service.snap_filename != nullptr && bdd_layer_service.snap_filename(&name)) {
            image->write(name, 10);
            image_save_trig = false;
        }
    }
    // Grey, index 4, multiplies the three colours but not alpha: red 0.5 with grey 0.5 gives 0.25,
    // and a grey of 0 cancels all three. The render factor and offset below follow the same rule.
    for (INT32 k = 0; k < 3; ++k)
        color_base[k] = color_base_param[k] * color_base_param[4];
    color_base[3] = color_base_param[3];
    for (INT32 k = 0; k < 4; ++k)
        color_base_complement[k] = 1 - color_base[k];
    display_color[3] = color_base_param[3];
    for (INT32 k = 0; k < 3; ++k)
        scale[k] = scale_param[k] * scale_factor;
    for (INT32 k = 0; k < 3; ++k) {
        render_color_factor[k] = factor_param[k] * factor_param[4];
        render_color_offset[k] = offset_param[k] * offset_param[4];
    }
    render_color_factor[3] = factor_param[3];
    render_color_offset[3] = offset_param[3];
    // Both switches share one region; when both are on, point_color lets box_force win.
    box_active = box_force || box_disable;
    if (box_active)
        for (INT32 a = 0; a < 3; ++a) {
            // Centre and range are fractions of the bounds, and the r * (c - 0.5) term lets the
            // box slide fully past either side. For bounds 0 to 10 and range 0.4, centre 0.5 gives
            // 3 to 7, centre 0 gives -4 to 0 and centre 1 gives 10 to 14.
            const FLOAT32 lo = bounds[a], ext = bounds[3 + a] - bounds[a];
            const FLOAT32 c = box_center[a], r = box_range[a];
            const FLOAT32 centre = lo + ext * (c + r * (c - 0.5f));
            const FLOAT32 half = ext * r * 0.5f;
            box_min[a] = centre - half;
            box_max[a] = centre + half;
        }
    // Here grey is index 3, since the force colour has no alpha parameter.
    for (INT32 k = 0; k < 3; ++k)
        force_color[k] = force_param[k] * force_param[3];
}

// ------------------------------------------------------------ output image

c_img_2d* c_bdd_voxel::get_img()
{
    c_bind_img<c_img_2d>* bank = bdd_img_bank;
    if (bank == nullptr) {
        // Drops the image held from an earlier frame, so that get_valid_img can't return it once
        // there is no bank.
        image_out = nullptr;
        return nullptr;
    }
    const INT32 slot = bank->get_index_cur();
    image_out = bank->get_img(slot, qvk::RGB_INT8, image_size[0], image_size[1], true, nullptr,
                              "c_bdd_voxel::get_img");
    if (image_out == nullptr)
        return nullptr;
    // An invalid image is left unmarked but still returned, so code that touches pixels goes
    // through get_valid_img.
    if (image_out->is_valid("c_img_base::is_valid")) {
        image_out->file_name.clear();
        image_out->cpu_keep = 1;
    }
    return image_out;
}

c_img_2d* c_bdd_voxel::get_valid_img()
{
    if (image_out == nullptr || !image_out->is_valid("c_img_base::is_valid"))
        return nullptr;
    return image_out;
}

// The first match wins: box region, then the forced flag, then the buffer of a lit point, then
// black. Both the output image and the drawn points take their colour from here, so a change
// affects both.
void c_bdd_voxel::point_color(const st_voxel_point& p, FLOAT32 out[4]) const
{
    if (box_active) {
        // The limits are inclusive: a point exactly on a face counts as inside.
        const bool inside = p.x >= box_min[0] && p.x <= box_max[0] && p.y >= box_min[1] && p.y <= box_max[1] &&
                            p.z >= box_min[2] && p.z <= box_max[2];
        // box_inverse swaps the side acted on: off, the points inside are changed; on, those
        // outside. The remaining points go on to the tests below.
        if (inside != box_inverse) {
            if (box_force) {
                std::copy(force_color, force_color + 3, out);
                out[3] = 1;
            } else {
                out[0] = out[1] = out[2] = 0;
                out[3] = 1;
            }
            return;
        }
    }
    if (p.forced) {
        std::copy(force_color, force_color + 3, out);
        out[3] = 1;
        return;
    }
    if (p.on) {
        // Clamped because buffer_target is a public field; an index out of 0 to 5 would read
        // beyond the point's buffers.
        const FLOAT32* b = p.buffers[std::clamp(buffer_target, 0, BUFFER_NB - 1)];
        // Multiplies the colour by its alpha: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
        // Despite the name image_compute_use_alpha, this applies to the drawn points too.
        if (image_compute_use_alpha) {
            out[0] = b[0] * b[3];
            out[1] = b[1] * b[3];
            out[2] = b[2] * b[3];
            out[3] = b[3];
        } else {
            std::copy(b, b + 4, out);
        }
        return;
    }
    out[0] = out[1] = out[2] = 0;
    out[3] = 1;
}

void c_bdd_voxel::compute_image()
{
    c_img_2d* image = get_valid_img();
    if (image == nullptr)
        return;
    // Pixels that no point covers keep this clear colour.
    c_img_2d::fill_rgba(image, image_color_clear);
    for (INT32 i = 0; i < point_nb; ++i) {
        const st_voxel_point& p = points[i];
        // Tests the real size of the image. A line longer than the height loses its first points:
        // with 6 points and 4 rows, points 0 and 1 have rows 5 and 4 and are skipped. Points from
        // add_point carry -1 and are skipped as well.
        if (p.image_x < 0 || p.image_x >= image->width || p.image_y < 0 || p.image_y >= image->height)
            continue;
        FLOAT32 s[4];
        point_color(p, s);
        // Lines added with the same value share a column; where they meet, the point added last
        // stays.
        image->set_xy_color3r_low(p.image_x, p.image_y, s);
    }
    // Comes after the loop, when all the pixels are written.
    if (bdd_img_bank != nullptr)
        bdd_img_bank->cur_img_changed(false);
}

// ------------------------------------------------------------ drawing

void c_bdd_voxel::make_display_color(const st_voxel_point& p)
{
    FLOAT32 s[4];
    point_color(p, s);
    // Lifts the colour from the base towards 1: with base 0.25 and point colour 0.5 the result is
    // 0.25 + 0.75 * 0.5 = 0.625. A black point shows the base colour itself. The alpha from
    // point_color is not used; the base alpha parameter replaces it.
    for (INT32 k = 0; k < 3; ++k)
        display_color[k] = color_base[k] + color_base_complement[k] * s[k];
    display_color[3] = color_base_param[3];
    // The layer's modifier works on a copy, so display_color keeps the colour from before the
    // modification.
    FLOAT32 c[4] = {display_color[0], display_color[1], display_color[2], display_color[3]};
    if (bdd_layer_service.color_modify != nullptr)
        bdd_layer_service.color_modify(c);
    GOL::set_color(c[0], c[1], c[2], c[3]);
}

void c_bdd_voxel::draw_single()
{
    if (point_nb <= 0 || points == nullptr)
        return;
    // The box is given by its corners and needs half the edge, while the sphere call takes the
    // full size.
    const FLOAT32 h = led_size / 2;
    const FLOAT32 size[3] = {led_size, led_size, led_size};
    for (INT32 i = 0; i < point_nb; ++i) {
        const st_voxel_point& p = points[i];
        // Sets the current drawing colour, so it must precede the shape of the same point.
        make_display_color(p);
        if (led_as_sphere) {
            const FLOAT32 at[3] = {p.x, p.y, p.z};
            // The second count follows from the first by integer division: 3 segments give 2, 6
            // give 4.
            draw_sphere_at(size, at, led_arc_segment_nb, led_arc_segment_nb / 2 + 1);
        } else {
            draw_box(p.x - h, p.y - h, p.z - h, p.x + h, p.y + h, p.z + h);
        }
    }
}

// Draws an instance of the node at each point in place of a cube or sphere, so led_size and
// led_as_sphere play no part. The service hooks are optional: each is tested before use, and
// without a node nothing is drawn.
void c_bdd_voxel::draw_multiple()
{
    if (point_nb <= 0 || points == nullptr)
        return;
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr)
        return;
    if (m.set_grid)
        m.set_grid(node, bdd_multiple_grid_row(point_nb));
    for (INT32 i = 0; i < point_nb; ++i) {
        const st_voxel_point& p = points[i];
        // Point i is instance i, its copy the node's number cycled from the
        // node's first instance.
        if (m.select_instance)
            m.select_instance(node, i);
        // Called between selecting the instance and drawing it, so that the colour is current when
        // the instance is drawn.
        make_display_color(p);
        const FLOAT32 at[3] = {p.x, p.y, p.z};
        if (m.draw_instance)
            m.draw_instance(node, at);
    }
}

// ------------------------------------------------------------ colours and colour maps

void c_bdd_voxel::set_color(INT32 index, const FLOAT32* rgba)
{
    // Overwrites the entry in place, so used colours that point to it change with it. The source
    // must hold four values.
    std::copy(rgba, rgba + 4, colors[std::clamp(index, 0, COLOR_NB - 1)]);
}

void c_bdd_voxel::use_color(const INT32* indices, INT32 count)
{
    // A count of 0 or less still reads indices[0], so the array needs at least one entry. Used
    // colours past n keep their earlier choice, and the same index may be given twice.
    const INT32 n = count <= 0 ? 1 : std::min(count, COLOR_NB);
    for (INT32 i = 0; i < n; ++i)
        colors_used[i] = colors[std::clamp(indices[i], 0, COLOR_NB - 1)];
}

void c_bdd_voxel::use_color_map(const INT32* indices, INT32 count)
{
    // Same count rule as use_color; the chosen maps are referred to, not copied.
    const INT32 n = count <= 0 ? 1 : std::min(count, COLOR_NB);
    for (INT32 i = 0; i < n; ++i)
        color_maps_used[i] = &color_maps[std::clamp(indices[i], 0, COLOR_NB - 1)];
}

void c_bdd_voxel::set_color_map(INT32 slot, INT32 image, FLOAT32 u_offset, FLOAT32 v_offset, FLOAT32 u_scale,
                                FLOAT32 v_scale)
{
    // Each call starts by switching the map off, and only an image placed in slot 0 switches it on
    // again. A negative image therefore serves as an off switch, leaving the images and offsets in
    // the slots untouched.
    color_map_on = false;
    if (image < 0)
        return;
    c_bind_img<c_img_2d>* bank = bdd_img_bank;
    if (bank == nullptr)
        return;
    const INT32 index = bank->get_index_valid(image);
    // The slot's image, read from the bank's file list when it holds nothing
    // usable; null (or marked without data) when there is nothing to read.
    c_img_2d* img = bank->img_at_loaded(index);
    // Leaves before the slot is written, so a failed load keeps that slot's previous image and
    // offsets.
    if (img == nullptr || img->no_data)
        return;
    // Slots are limited to the table: 9 becomes 7, and a negative one becomes 0 and so also
    // switches the map on.
    slot = std::min(slot, COLOR_NB - 1);
    if (slot <= 0) {
        slot = 0;
        color_map_on = true;
    }
    color_maps[slot].set_image(img);
    color_maps[slot].set(u_offset, v_offset, u_scale, v_scale);
}
