// The 2D text module (bdd_tex2d.h): its factory, built first, then its
// parameter table and the binding of the rows; the placements, the update
// and the draw. View thread only; the factory and the table are built
// before main.
#include "bdd/object/bdd_tex2d.h"

#include <iterator>

#include "base/mem.h"
#include "bdd/bdd_rows.h"
#include "bdd/object/text_generation.h"
#include "draw/grid.h"
#include "draw/text_stroke.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_tex2d::get_factory();

// A label's index is the value stored for the parameter, and a null pointer ends the list.
// Reordering entries changes the meaning of stored values.
const char* const axe_labels[] = {"X", "Y", "Z", nullptr};
// The order must agree with the enum below, and the five labels with the 0 to 4 range of the
// "type" row.
const char* const type_labels[] = {"GLUT_LINE", "WUX_LINE", "FONT_OUTLINE", "FONT_FILL",
                                   "FONT_FILL_THEN_OUTLINE", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define TEX2D_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&origin_x, Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_y, Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_z, Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&axe, Symbolic, "axe", 1, 0, 0, 2, axe_labels, 0) \
    ROW(&type, Symbolic, "type", 0, 3, 0, 4, type_labels, 0) \
    ROW(&font, Int32, "font", 0, 1, 0, 63, nullptr, 0) \
    ROW(&align_horizontal, Fp32, "align_horizontal", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&align_vertical, Fp32, "align_vertical", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&interline, Fp32, "interline", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_point, Bool, "draw_point", 1, 0, 0, 1, nullptr, 0) \
    ROW(&generate_trig, Bool, "generate_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&generate_index, Int32, "generate_index", 1, 0, 0, 99, nullptr, 0) \
    ROW(&text_generate_shown.generating, Bool, "generating", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&text_generate_shown.done, Bool, "generate_done", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&text, String, "text", 0, 0, 0, 0, nullptr, 0)

// TEX2D_ROWS is expanded twice: here for the definitions, and in param_attach for the storage
// addresses. Both come from the same list, so entry i of one describes entry i of the other.
const c_param_def params[] = {TEX2D_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_tex2d::PARAM_NB, "one row per parameter");

// The result buffer of the class's text generations.
char generate_buffer[TEXT_GENERATE_BUFFER_SIZE];

// Values of type that the code below tests by name; they are indices into type_labels.
enum : INT32 { GLUT_LINE = 0, WUX_LINE = 1, FONT_FILL_THEN_OUTLINE = 4 };

// Turns the text's own xy plane to face the chosen axis. A turn of 120 degrees about (1,1,1)
// cycles the axes x to y, y to z, z to x, so for axe 0 the text runs along Y and rises along Z. A
// turn of 240 degrees does the cycle twice. Axe 2 needs no turn. The result must match the planes
// table in place().
void rotate_to_axis(INT32 axe)
{
    if (axe == 0)
        GOL::rotatef(120.0f, 1, 1, 1);
    else if (axe == 1)
        GOL::rotatef(240.0f, 1, 1, 1);
}

}  // namespace

c_factory_base* c_bdd_tex2d::get_factory()
{
    // A function-local static is built at the first call, and its arguments call the parent's
    // get_factory first, so the parent factory exists before this one whatever the order of the
    // source files.
    static c_factory<c_bdd_tex2d> factory("bdd_tex2d", c_bdd::get_factory(), "Text 2D", "tex2d",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_tex2d::c_bdd_tex2d(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_tex2d::~c_bdd_tex2d()
{
    mem::free(placements, "c_bdd_tex2d::~c_bdd_tex2d");
    placements = nullptr;
}

void c_bdd_tex2d::set_text(const o_str* source)
{
    if (source == nullptr || source->len <= 0) {
        text.clear();
        return;
    }
    text.set_n(source->data, source->len, source->line_count);
}

// Example: axe 0, origin (10, 20, 30), scale (2, 3, 1) and xy (4, 5) pick a = 1 and b = 2, giving
// out = (10, 2*4+20, 3*5+30) = (10, 28, 45). scale[2] plays no part.
void c_bdd_tex2d::place(INT32 axe, const FLOAT32 origin[3], const FLOAT32 scale[3], const FLOAT32 xy[2],
                        FLOAT32 out[3])
{
    static const INT32 planes[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    // An axe outside 0 to 2 is taken as Z, which also keeps the index inside the table.
    const INT32 k = axe >= 0 && axe <= 2 ? axe : 2;
    const INT32 a = planes[k][0], b = planes[k][1];
    out[0] = origin[0], out[1] = origin[1], out[2] = origin[2];
    out[a] = scale[0] * xy[0] + origin[a];
    out[b] = scale[1] * xy[1] + origin[b];
}

const FLOAT32* c_bdd_tex2d::placement(INT32 i) const
{
    return placements && i >= 0 && i < capacity ? placements + 3 * i : nullptr;
}

const FLOAT32* c_bdd_tex2d::placement_deformed(INT32 i) const
{
    // The second half starts at 3 * capacity, not at 3 * the text length, because the block may be
    // larger than the current text needs. While deformed is false this half holds 2D pairs, so
    // test the flag before reading points here.
    return placements && i >= 0 && i < capacity ? placements + 3 * capacity + 3 * i : nullptr;
}

void c_bdd_tex2d::update()
{
    INT32 axis = 2;
    FLOAT32 model[3] = {1, 1, 1};
    // The scale falls back to 1 when there is no model callback or it returns false, so a scale
    // from an earlier update does not linger.
    if (bdd_layer_service.model && bdd_layer_service.model(&axis, model))
        for (INT32 k = 0; k < 3; k++)
            scale[k] = model[k];
    else
        scale[0] = scale[1] = scale[2] = 1;
    if (type > WUX_LINE && (font != applied_font || type != applied_type)) {
        applied_font = font;
        applied_type = type;
    }
    const INT32 n = text.len + 1;
    // The block grows but does not shrink. Its old contents need no copy, since the entries are
    // rewritten below. A text of 5 bytes gives n = 6 and 36 floats: points from 0, inputs from 18.
    if (capacity < n) {
        mem::free(placements, "c_bdd_tex2d::~c_bdd_tex2d");
        placements = static_cast<FLOAT32*>(mem::malloc(sizeof(FLOAT32) * 6 * static_cast<size_t>(n), "c_bdd_tex2d::update"));
        // After a failed allocation the capacity is 0, so the accessors return null and the next
        // update tries again.
        capacity = placements ? n : 0;
    }
    // Cleared first, so that draw falls back to the plain text when no deformer runs.
    deformed = false;
    if (placements != nullptr) {
        FLOAT32* points = placements;
        FLOAT32* inputs = placements + 3 * capacity;
        // The inputs: the line font's pen before each byte (after the last
        // for the closing entry).
        text_pen_positions(text.c_str(), n - 1, type == WUX_LINE ? 0 : 1, inputs);
        const FLOAT32 origin[3] = {origin_x, origin_y, origin_z};
        for (INT32 i = 0; i < n; i++)
            place(axe, origin, scale, inputs + 2 * i, points + 3 * i);
        if (bdd_layer_service.deform)
            deformed = bdd_layer_service.deform(inputs, points, n);
    }
    text_generate_step(generate_trig, generate_index, generate_buffer, text);
}

// Pushes a matrix that the caller must pop. The calls apply to a vertex in reverse: scaled in the
// text plane, turned to the axis, then moved to the point, which is why scale[0] follows the
// text's direction as it does in place().
void c_bdd_tex2d::placement_begin(const FLOAT32* at)
{
    GOL::push_matrix_gl();
    GOL::translatef(at[0], at[1], at[2]);
    rotate_to_axis(axe);
    GOL::scalef(scale[0], scale[1], scale[2]);
}

void c_bdd_tex2d::draw()
{
    if (text.len <= 0)
        return;
    // The text may have grown since the last update, so the count is held to the entries that
    // exist. With capacity 0 this gives -1 and the loops below do not run.
    const INT32 n = text.len < capacity ? text.len : capacity - 1;
    if (deformed && placements != nullptr) {
        // Each character at its deformed placement, in its line font.
        for (INT32 i = 0; i < n; i++) {
            // Read as unsigned so that bytes from 128 up are not taken for negative values and
            // skipped as control characters. A skipped byte still uses its index, which keeps
            // bytes and placements in step.
            const UINT8 c = static_cast<UINT8>(text.data[i]);
            if (c < 32)
                continue;
            placement_begin(placement_deformed(i));
            const char one[2] = {static_cast<char>(c), 0};
            if (type == GLUT_LINE || type == WUX_LINE)
                text_draw_block(one, type == GLUT_LINE ? 1 : 0);
            if (type == FONT_FILL_THEN_OUTLINE) {
                GOL::pop_matrix_gl();
                placement_begin(placement_deformed(i));
            }
            GOL::pop_matrix_gl();
        }
    } else {
        const FLOAT32 origin[3] = {origin_x, origin_y, origin_z};
        placement_begin(origin);
        if (type == GLUT_LINE)
            text_draw_block(text.c_str(), 1);
        else if (type == WUX_LINE)
            text_draw_block(text.c_str(), 0);
        else if (type == FONT_FILL_THEN_OUTLINE) {
            GOL::pop_matrix_gl();
            placement_begin(origin);
        }
        GOL::pop_matrix_gl();
    }
    // The points are already in 3D, so the crosses get no axis rotation. The accessors cannot
    // return null here, because i stays below capacity.
    if (draw_point && placements != nullptr)
        for (INT32 i = 0; i < n; i++) {
            const FLOAT32* p = deformed ? placement_deformed(i) : placement(i);
            GOL::push_matrix_gl();
            GOL::translatef(p[0], p[1], p[2]);
            GOL::scalef(scale[0], scale[1], scale[2]);
            draw_cross_3d(1.0f);
            GOL::pop_matrix_gl();
        }
}

void c_bdd_tex2d::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    // Inside the member function the storage names of the rows resolve to this object's fields.
    // The two generation flags are the exception: they are shared by all instances.
    void* const values[] = {TEX2D_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
