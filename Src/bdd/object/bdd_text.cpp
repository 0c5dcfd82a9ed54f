// The 3D text module (bdd_text.h): its factory, built first, then its
// parameter table and the binding of the rows; the font set-up, the update
// (distance-field, outline and line fonts, the text generation) and the draw.
// View thread only; the factory and the table are built before main.
#include "bdd/object/bdd_text.h"

#include <FTGL/ftgl.h>
#include <utf8.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "base/mem.h"
#include "bdd/bdd_rows.h"
#include "bdd/object/text_generation.h"
#include "draw/font_bank.h"
#include "draw/font_ftgl.h"
#include "draw/font_sdf.h"
#include "draw/prim_base.h"
#include "draw/sdf_text.h"
#include "draw/text_stroke.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_record.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_texture.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_text::get_factory();

const char* const axe_labels[] = {"X", "Y", "Z", nullptr};
// Here 0 is WUX_LINE and 1 is GLUT_LINE, the reverse of the 2D module, so type values cannot be
// carried from one to the other. Values 2 to 8 are the FTGL kinds and 9 is the distance-field
// kind.
const char* const type_labels[] = {"WUX_LINE",     "GLUT_LINE",    "FONT_TEXTURE", "FONT_BUFFER",
                                   "FONT_OUTLINE", "FONT_POLYGON", "FONT_EXTRUDE", "FONT_BITMAP",
                                   "FONT_PIXMAP",  "FONT_SDF",     nullptr};
const char* const alignment_labels[] = {"Left", "Center", "Justify", "Right", nullptr};
const char* const alignment_vertical_labels[] = {"top_line", "middle", "bottom_line", nullptr};
const char* const text_justification_labels[] = {"Left", "Center", "Justify", "Right", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define TEXT_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&origin_x, Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_y, Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_z, Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&axe, Symbolic, "axe", 1, 0, 0, 2, axe_labels, 0) \
    ROW(&type, Symbolic, "type", 1, 2, 0, 9, type_labels, 0) \
    ROW(&font, Int32, "font", 0, 1, 0, 63, nullptr, 0) \
    ROW(&font_name, String, "font_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&font_char_count, Int32, "font_char_count", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&buffer_id, Int32, "buffer_id", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&alignment, Symbolic, "alignment", 0, 3, 0, 3, alignment_labels, 0) \
    ROW(&alignment_vertical, Symbolic, "alignment_vertical", 2, 0, 0, 2, alignment_vertical_labels, 0) \
    ROW(&text_justification, Symbolic, "text_justification", 3, 0, 0, 3, text_justification_labels, 0) \
    ROW(&interline, Fp32, "interline", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&line_lenght, Fp32, "line_lenght", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&depth, Fp32, "depth", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&outset, Fp32, "outset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&render_front, Bool, "render_front", 0, 1, 0, 1, nullptr, 0) \
    ROW(&render_side, Bool, "render_side", 0, 1, 0, 1, nullptr, 0) \
    ROW(&render_back, Bool, "render_back", 0, 1, 0, 1, nullptr, 0) \
    ROW(&use_display_list, Bool, "use_display_list", 0, 1, 0, 1, nullptr, 0) \
    ROW(&face_size, Int32, "face_size", 24, 12, 2, 65535, nullptr, 0) \
    ROW(&face_dpi, Int32, "face_dpi", 96, 72, 4, 4095, nullptr, 0) \
    ROW(&displacement_x, Fp32, "displacement_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&displacement_y, Fp32, "displacement_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&displacement_z, Fp32, "displacement_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_bbox, Bool, "draw_bbox", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Out...", 2, 0, 0, 0, nullptr, KEPT) \
    ROW(&width, Fp32, "width", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&height, Fp32, "height", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&generate_trig, Bool, "generate_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&generate_index, Int32, "generate_index", 1, 0, 0, 99, nullptr, 0) \
    ROW(&text_generate_shown.generating, Bool, "generating", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&text_generate_shown.done, Bool, "generate_done", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&text, String, "text", 0, 0, 0, 0, nullptr, 0)

// The same row list is expanded again in param_attach for the storage addresses, so the
// definitions and the addresses keep one order.
const c_param_def params[] = {TEXT_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_text::PARAM_NB, "one row per parameter");

// The result buffer of the class's text generations.
char generate_buffer[TEXT_GENERATE_BUFFER_SIZE];

// Indices into alignment_labels, so the two must be changed together.
enum : INT32 { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_JUSTIFY = 2, ALIGN_RIGHT = 3 };
enum : INT32 { V_TOP = 0, V_MIDDLE = 1, V_BOTTOM = 2 };
// The index of "FONT_SDF" in type_labels.
constexpr INT32 KIND_SDF = 9;

// A bank file name of more than four characters ending in ".json".
bool is_json(C_PCHAR name)
{
    const size_t n = std::strlen(name);
    // The length test runs first and keeps name + n - 5 inside the string.
    return n > 4 && std::strcmp(name + n - 5, ".json") == 0;
}

// The axis the text faces: its own xy plane turned onto the chosen one.
void rotate_to_axis(INT32 axe)
{
    // 120 degrees about (1,1,1) carries the text's normal from Z to X, and 240 degrees carries it
    // from Z to Y. Axe 2 leaves it on Z.
    if (axe == 0)
        GOL::rotatef(120.0f, 1, 1, 1);
    else if (axe == 1)
        GOL::rotatef(240.0f, 1, 1, 1);
}

FTGL::TextAlignment ftgl_alignment(INT32 alignment)
{
    switch (alignment) {
    case ALIGN_CENTER: return FTGL::ALIGN_CENTER;
    case ALIGN_JUSTIFY: return FTGL::ALIGN_JUSTIFY;
    case ALIGN_RIGHT: return FTGL::ALIGN_RIGHT;
    // Left, and any value outside the enum.
    default: return FTGL::ALIGN_LEFT;
    }
}

}  // namespace

c_factory_base* c_bdd_text::get_factory()
{
    // Building the static calls the parent's get_factory first, so the parent is ready before this
    // class is registered under it.
    static c_factory<c_bdd_text> factory("bdd_text", c_bdd::get_factory(), "Text 3D", "text",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_text::c_bdd_text(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

// Frees what the module owns: the wide text and the distance-field texts. font_entry and layout
// come from c_ftfont::get_font and are not freed here.
c_bdd_text::~c_bdd_text()
{
    mem::free(wide, "c_bdd_text::dealloc");
    wide = nullptr;
    sdf_texts_free();
}

void c_bdd_text::sdf_texts_free()
{
    for (auto& [id, t] : sdf_texts)
        delete t;
    sdf_texts.clear();
    // sdf_cur points at an object owned by the map, so it must not outlive the deletion.
    sdf_cur = nullptr;
}

void c_bdd_text::dealloc()
{
    mem::free(wide, "c_bdd_text::dealloc");
    wide = nullptr;
    // The capacity must drop to 0 with the buffer; otherwise wide_from_text would find it large
    // enough and write through a null pointer. Until the next update draw skips the FTGL kinds,
    // because wide is null.
    wide_capacity = 0;
    sdf_texts_free();
}

INT32 c_bdd_text::text_lines()
{
    // -1 marks a count not yet made; the result is kept in the text itself. An empty text has 0
    // lines, "a" has 1, and both "a\nb" and "a\n" have 2.
    if (text.line_count == -1) {
        INT32 n = 0;
        if (text.len > 0) {
            n = 1;
            for (INT32 i = 0; i < text.len; i++)
                n += text.data[i] == '\n';
        }
        text.line_count = n;
    }
    return text.line_count;
}

// Converts a line length parameter into the layout's units. Example: size 24, dpi 96 and length 10
// give 24 * 10 * (96 / 256) = 90.
FLOAT32 c_bdd_text::layout_line_length(INT32 size, INT32 dpi, FLOAT32 length)
{
    return static_cast<FLOAT32>(size) * length * (static_cast<FLOAT32>(dpi) / 256.0f);
}

// Brings the font in use into line with the parameters, and returns early when nothing has
// changed. The applied_ fields record what is really in use; draw goes by applied_type, not by the
// requested type.
void c_bdd_text::set_font(INT32 kind)
{
    if (kind == KIND_SDF) {
        // There is one distance-field text per buffer_id, made on first use and owned by the map.
        // Going back to an earlier id finds its object again.
        auto found = sdf_texts.find(buffer_id);
        if (found == sdf_texts.end())
            found = sdf_texts.emplace(buffer_id, new c_sdf_text()).first;
        // Set before the early return, so sdf_cur is valid after each call for this kind.
        sdf_cur = found->second;
        if (font == applied_font && applied_type == KIND_SDF && buffer_id == applied_buffer_id)
            return;
        qvk::font::c_sdf_font* f = qvk::font::get_sdf_font(font);
        if (sdf_cur->font != f) {
            sdf_cur->font = f;
            // Tells update_sdf that the text must be rebuilt even if the string and its settings
            // are the same.
            sdf_cur->dirty = true;
        }
        applied_font = font;
        applied_type = KIND_SDF;
        applied_buffer_id = buffer_id;
        const C_PCHAR file = font_bank_file(font);
        if (file[0])
            font_name.set(file);
        else
            font_name.clear();
        font_char_count = f ? static_cast<INT32>(f->glyphs.size()) : 0;
        return;
    }
    // The two line kinds have no font entry, so they leave the state as it is.
    if (kind < 2 || kind > 8)
        return;
    if (font == applied_font && kind == applied_type && face_size == applied_face_size &&
        face_dpi == applied_face_dpi)
        return;
    // Kinds 2 to 8 become the entry's own kinds 0 to 6.
    c_ftfont* entry = c_ftfont::get_font(kind - 2, font, face_dpi, face_size);
    // On failure the applied_ fields stay unchanged, so the previous kind goes on being drawn and
    // the next update asks again.
    if (entry == nullptr)
        return;
    applied_font = font;
    applied_type = kind;
    applied_face_size = face_size;
    applied_face_dpi = face_dpi;
    // The applied_ settings describe the previous font's layout. This flag makes update_ftgl send
    // the line length, spacing and alignment to the new one even where the values are equal.
    refresh = true;
    font_entry = entry;
    layout = entry->layout;
    font_char_count = entry->font ? entry->font->CharMapCount() : 0;
    const C_PCHAR file = font_bank_file(font);
    if (file[0])
        font_name.set(file);
    else
        font_name.clear();
}

void c_bdd_text::update_sdf()
{
    // Must come first: it selects sdf_cur and may mark it dirty, which is read below.
    set_font(KIND_SDF);
    applied_alignment = alignment;
    if (c_sdf_text* t = sdf_cur) {
        // Translates the parameter's index into the text object's anchor code. Justify shares the
        // code of Left, and an index out of range is treated as 0.
        static const INT32 h_codes[4] = {1, 0, 1, 2};  // Left, Center, Justify, Right
        static const INT32 v_codes[3] = {1, 0, 2};     // top_line, middle, bottom_line
        const INT32 h = h_codes[alignment >= 0 && alignment <= 3 ? alignment : 0];
        const INT32 v = v_codes[alignment_vertical >= 0 && alignment_vertical <= 2 ? alignment_vertical : 0];
        // An empty text counts 0 lines, so it is not a single line.
        const bool single = text_lines() == 1;
        const std::string s(text.c_str(), static_cast<size_t>(text.len));
        // Starts from the dirty mark left by set_font, so a font change is not lost when the
        // comparisons below find nothing new.
        bool changed = t->dirty;
        // Copies a value across when it differs and notes the change, so an unchanged text is not
        // marked for rebuilding at each update.
        auto hand = [&changed](auto& held, auto value) {
            if (held != value) {
                held = value;
                changed = true;
            }
        };
        hand(t->text, s);
        hand(t->h_anchor, h);
        hand(t->v_anchor, v);
        hand(t->alignment, text_justification);
        hand(t->max_width, line_lenght);
        hand(t->line_spacing, interline);
        hand(t->single_line, single);
        t->dirty = changed;
        const sdf_text_bounds b = t->update();
        width = b.max_x - b.min_x;
        height = b.max_y - b.min_y;
    }
    // Reset at each update, because update() then multiplies the model's scale into it.
    draw_scale[0] = draw_scale[1] = draw_scale[2] = 1.0f;
}

bool c_bdd_text::wide_from_text()
{
    std::string clean;
    // Invalid sequences are replaced first, because utf8::distance throws on them and the
    // unchecked conversion below does not test for them.
    utf8::replace_invalid(text.c_str(), text.c_str() + text.len, std::back_inserter(clean));
    const size_t count = utf8::distance(clean.begin(), clean.end());
    // Counts code points, not bytes, plus one for the terminator. Example: a text of one two-byte
    // character needs 2 elements.
    const INT32 need = static_cast<INT32>(count) + 1;
    if (need > wide_capacity) {
        mem::free(wide, "c_bdd_text::dealloc");
        wide = static_cast<wchar_t*>(mem::malloc(sizeof(wchar_t) * static_cast<size_t>(need), "c_bdd_text::alloc_wchar"));
        // A failed allocation leaves wide null with capacity 0, so draw skips the text and a later
        // update tries again.
        wide_capacity = wide ? need : 0;
        if (wide == nullptr)
            return false;
    }
    wchar_t* end = utf8::unchecked::utf8to32(clean.begin(), clean.end(), wide);
    *end = 0;
    return true;
}

void c_bdd_text::update_ftgl()
{
    set_font(type);
    FLOAT32 factor = 1.0f;
    // set_font may have failed while a line or distance-field kind was in use. Then there is no
    // FTGL font to set up, and the factor stays 1.
    c_ftfont* e = applied_type >= 2 && applied_type <= 8 ? font_entry : nullptr;
    if (e != nullptr && e->font != nullptr && layout != nullptr) {
        FTFont* f = e->font;
        if (applied_type >= 4 && applied_type <= 6) {
            if (depth != applied_depth || (applied_type == 6 && refresh)) {
                f->Depth(depth);
                applied_depth = depth;
            }
            if (outset != applied_outset || refresh) {
                f->Outset(outset);
                applied_outset = outset;
            }
            // Bit 1 is the front, 2 the back and 4 the side, so front and side give 5. draw_ftgl
            // leaves out an extruded text whose mask is 0.
            render_mask = (render_front ? 1 : 0) | (render_back ? 2 : 0) | (render_side ? 4 : 0);
        }
        // The flag is compared with the one held by the font entry, not with a copy in this
        // module, so it follows the entry when the font changes.
        if (use_display_list != e->use_display_lists) {
            f->UseDisplayList(use_display_list);
            e->use_display_lists = use_display_list;
        }
        // Uses the applied size and dpi, which belong to the font in use even when a newly
        // requested one could not be had.
        const FLOAT32 length = layout_line_length(applied_face_size, applied_face_dpi, line_lenght);
        if (refresh || length != applied_line_length) {
            layout->SetLineLength(length);
            applied_line_length = length;
        }
        // Example: interline 1, inverse_line_height 0.04 and inverse_ascender 0.05 give a spacing
        // of 0.8.
        const FLOAT32 spacing = interline * e->inverse_line_height / e->inverse_ascender;
        if (refresh || spacing != applied_interline) {
            layout->SetLineSpacing(spacing);
            applied_interline = spacing;
        }
        // update_sdf writes applied_alignment too, without touching the layout. Coming back from
        // that kind sets refresh, so the layout is still given the right value.
        if (refresh || alignment != applied_alignment) {
            applied_alignment = alignment;
            layout->SetAlignment(ftgl_alignment(alignment));
        }
        factor = e->inverse_ascender;
        displacement[0] = displacement_x;
        displacement[1] = displacement_y;
        displacement[2] = displacement_z;
        if (wide_from_text()) {
            // The length -1 means up to the terminator. The pen offset is the one used by
            // draw_ftgl, so the box fits the glyphs as they are rendered.
            const FTBBox box = layout->BBox(wide, -1, FTPoint(displacement[0], displacement[1], displacement[2]));
            const FTPoint lo = box.Lower(), up = box.Upper();
            bbox_lower[0] = lo.X(), bbox_lower[1] = lo.Y(), bbox_lower[2] = lo.Z();
            bbox_upper[0] = up.X(), bbox_upper[1] = up.Y(), bbox_upper[2] = up.Z();
        }
    }
    refresh = false;
    draw_scale[0] = draw_scale[1] = draw_scale[2] = factor;
}

// Chooses one of three paths, each of which sets draw_scale afresh, then applies the model's scale
// and steps the text generation.
void c_bdd_text::update()
{
    // A font slot whose bank file is a ".json" takes the distance-field path whatever the type
    // says. With such a file, type 2 is drawn as kind 9.
    const bool sdf = type == KIND_SDF || is_json(font_bank_file(font));
    if (sdf)
        update_sdf();
    else if (type == 0 || type == 1) {
        // Recording the line kind also makes set_font reapply the font when the type returns to a
        // font kind.
        applied_type = type;
        draw_scale[0] = draw_scale[1] = draw_scale[2] = 1.0f;
    } else
        update_ftgl();
    INT32 axis = 2;
    FLOAT32 scale[3] = {1, 1, 1};
    if (!(bdd_layer_service.model && bdd_layer_service.model(&axis, scale)))
        scale[0] = scale[1] = scale[2] = 1;
    // Multiplies in place, so a path above that failed to reset draw_scale would make the text
    // grow or shrink at each update.
    for (INT32 k = 0; k < 3; k++)
        draw_scale[k] *= scale[k];
    text_generate_step(generate_trig, generate_index, generate_buffer, text);
}

// Draws the box outline, then a band as wide as the layout's line length. v is the vertical
// alignment offset, added to the vertices because draw_ftgl has not yet moved the matrix by it.
void c_bdd_text::draw_bbox_lines(FLOAT32 v)
{
    const FLOAT32 x0 = static_cast<FLOAT32>(bbox_lower[0]), x1 = static_cast<FLOAT32>(bbox_upper[0]);
    const FLOAT32 y0 = static_cast<FLOAT32>(bbox_lower[1]) + v, y1 = static_cast<FLOAT32>(bbox_upper[1]) + v;
    const FLOAT32 z = static_cast<FLOAT32>(bbox_lower[2]);
    GOL::c_attrib_stack::push();
    GOL::texture_target_enable(0);
    GOL::record_line_smooth(true);
    GOL::set_color_rgb(0, 1, 0);
    const FLOAT32 box[12] = {x0, y1, z, x0, y0, z, x1, y0, z, x1, y1, z};
    // A scratch buffer used for both shapes: each must be drawn before the next one is copied in.
    // If room(4) fails, that shape is skipped.
    c_prim_base<3>& p = prim_scratch_3d;
    if (p.room(4)) {
        std::memcpy(p.vertex, box, sizeof box);
        p.draw(GL_LINE_LOOP, 4);
    }
    GOL::record_line_smooth(false);
    GOL::set_color_rgb(0.5f, 1, 1);
    const FLOAT32 l = applied_line_length;
    // Strip order is left pair, then right pair. The corner order of the loop above would give a
    // crossed shape here.
    const FLOAT32 band[12] = {0, y0, z, 0, y1, z, l, y0, z, l, y1, z};
    if (p.room(4)) {
        std::memcpy(p.vertex, band, sizeof band);
        p.draw(GL_QUAD_STRIP, 4);
    }
    GOL::c_attrib_stack::pop();
}

// Expects draw to have pushed the matrix, moved it to the origin and turned it, and checked that
// the layout and wide text exist.
void c_bdd_text::draw_ftgl()
{
    GOL::scalef(draw_scale[0], draw_scale[1], draw_scale[2]);
    const double lx = bbox_lower[0], ux = bbox_upper[0];
    // Measured in the layout's units, before draw_scale.
    width = static_cast<FLOAT32>(std::fabs(ux - lx));
    height = static_cast<FLOAT32>(std::fabs(bbox_upper[1] - bbox_lower[1]));
    // Shifts the box horizontally around the origin. With lx = 2 and ux = 10, Center gives -6, so
    // the box spans -4 to 4, and Right gives -10, so it ends at 0. Left and Justify stay at 0.
    FLOAT32 h = 0;
    if (applied_alignment == ALIGN_CENTER)
        h = static_cast<FLOAT32>(-(lx + ux) / 2);
    else if (applied_alignment == ALIGN_RIGHT)
        h = static_cast<FLOAT32>(-ux);
    FLOAT32 v = 0;
    if (alignment_vertical == V_MIDDLE)
        v = height / 2;
    else if (alignment_vertical == V_BOTTOM)
        v = height;
    // The bitmap and pixmap kinds are placed by the raster position rather than by transformed
    // vertices, so they take the separate path at the end.
    const bool raster = applied_type == 7 || applied_type == 8;
    if (h != 0)
        GOL::translatef(h, 0, 0);
    if (draw_bbox)
        draw_bbox_lines(v);
    const FTPoint pen(displacement[0], displacement[1], displacement[2]);
    if (!raster) {
        // Returning here is balanced: the matrix was pushed by draw, which pops it after the call.
        if (applied_type == 6 && render_mask == 0)
            return;
        if (v != 0)
            GOL::translatef(0, v, 0);
        layout->Render(wide, -1, pen, FTGL::RENDER_ALL);
        return;
    }
    GLint view[4] = {0, 0, 0, 0};
    qgl::glGetIntegerv(GL_VIEWPORT, view);
    // The horizontal shift is worked out again with draw_scale multiplied in, because it goes into
    // the raster position instead of the scaled matrix. With lx = 2, ux = 10 and a scale of 0.5,
    // Center gives -3.
    FLOAT32 rh = 0;
    if (applied_alignment == ALIGN_CENTER)
        rh = static_cast<FLOAT32>(-(lx + ux) * draw_scale[0] / 2);
    else if (applied_alignment == ALIGN_RIGHT)
        rh = static_cast<FLOAT32>(-(ux * draw_scale[0]));
    // Both matrices are saved before the pixel projection is set and restored after rendering. The
    // mode must end on modelview, since draw still has its own modelview matrix to pop.
    GOL::set_matrix_mode_projection();
    GOL::push_matrix_gl();
    GOL::set_matrix_mode_modelview();
    GOL::push_matrix_gl();
    GOL::set_ortho_2d(static_cast<FLOAT32>(view[2]), static_cast<FLOAT32>(view[3]));
    qgl::glRasterPos2f(origin_x + rh, origin_y + v);
    layout->Render(wide, -1, pen, FTGL::RENDER_ALL);
    GOL::pop_matrix_gl();
    GOL::set_matrix_mode_projection();
    GOL::pop_matrix_gl();
    GOL::set_matrix_mode_modelview();
}

void c_bdd_text::draw()
{
    if (text.len <= 0) {
        width = height = 0;
        return;
    }
    GOL::push_matrix_gl();
    GOL::translatef(origin_x, origin_y, origin_z);
    rotate_to_axis(axe);
    // Before the first update no kind has been applied, so the text is drawn with the GLUT line
    // font, which needs no set-up.
    const INT32 kind = applied_type < 0 ? 1 : applied_type;
    if (kind == KIND_SDF) {
        GOL::scalef(draw_scale[0], draw_scale[1], draw_scale[2]);
        if (sdf_cur)
            sdf_cur->draw();
    } else if (kind >= 2 && kind <= 8) {
        // wide is null after dealloc or a failed allocation; nothing is drawn then.
        if (font_entry != nullptr && layout != nullptr && wide != nullptr)
            draw_ftgl();
    } else if (kind == 1) {
        GOL::scalef(draw_scale[0], draw_scale[1], draw_scale[2]);
        text_draw_block(text.c_str(), 1);
        // The line fonts are not measured, so the outputs are cleared rather than left from an
        // earlier font.
        width = height = 0;
    } else {
        GOL::scalef(draw_scale[0] * 0.35f, draw_scale[1], draw_scale[2]);
        // Comes after the scaling, so the drop grows with it: with draw_scale[1] = 2 the text
        // moves down by 0.65.
        GOL::translatef(0, -0.325f, 0);
        text_draw_block(text.c_str(), 0);
        width = height = 0;
    }
    // Pairs with the push above, so no branch in between may return early.
    GOL::pop_matrix_gl();
}

void c_bdd_text::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    // Expanded inside the member function, the storage column gives this object's fields in table
    // order. The group row has no storage and contributes a null pointer.
    void* const values[] = {TEXT_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
