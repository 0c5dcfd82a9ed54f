// The materials in GL (the GL half of materials.h): a material's glMaterial
// calls and its "material" uniform buffer, the table's update and its use of
// front and back materials. View thread only, with the GL context current.
#include <cstring>

#include "base/print.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/color_cache.h"
#include "gol/core/gl_dispatch.h"
#include "render/materials.h"
#include "render/render_state_helpers.h"

namespace {

constexpr UINT32 MATERIAL_BINDING = 13;
// 13 floats of 4 bytes, the size of the array filled by fill_block; the three must change
// together.
constexpr UINT32 MATERIAL_BYTES = 52;

// The (front, back) pair kept around display-list compilation.
struct saved_indices_rec {
    INT32 front = -1;
    INT32 back = -1;
};
// A single slot shared by all tables: a second save before the restore replaces the first pair.
// Restoring without a save gives -1 for both faces, so the next use() applies them again.
saved_indices_rec g_materials_saved_indices;

// Grey multiplies the three colours but not alpha: red 0.5 with grey 2 gives 1.0.
void effective(const FLOAT32* c, FLOAT32* out)
{
    for (INT32 k = 0; k < 3; k++)
        out[k] = c[3] * c[k];
    out[3] = c[4];
}

}  // namespace

void c_material::fill_block(FLOAT32 out[13]) const
{
    // Packs three groups of four floats plus one: each colour, already multiplied by its grey, has
    // a single value in its fourth place. Alphas are left out, and of ambient only the grey is
    // sent. Any reader of the buffer depends on this order.
    for (INT32 k = 0; k < 3; k++) {
        out[k] = emission[3] * emission[k];
        out[4 + k] = diffuse[3] * diffuse[k];
        out[8 + k] = specular[3] * specular[k];
    }
    out[3] = 1 - shininess;
    out[7] = ambient_occlusion;
    out[11] = reflection;
    out[12] = ambient[3];
}

void c_material::apply(UINT32 face)
{
    FLOAT32 v[4];
    effective(emission, v);
    qgl::glMaterialfv(face, GL_EMISSION, v);
    effective(ambient, v);
    qgl::glMaterialfv(face, GL_AMBIENT, v);
    effective(diffuse, v);
    qgl::glMaterialfv(face, GL_DIFFUSE, v);
    effective(specular, v);
    qgl::glMaterialfv(face, GL_SPECULAR, v);
    // Scales the 0 to 1 parameter to the 0 to 128 range that GL accepts for shininess.
    qgl::glMaterialf(face, GL_SHININESS, 128 * shininess);
    // The buffer holds one material, that of the front, so applying a back face must not overwrite
    // it.
    if (face != GL_FRONT && face != GL_FRONT_AND_BACK)
        return;
    fill_block(block);
    if (material_buffer == nullptr)
        material_buffer = gl::ubo::create(MATERIAL_BYTES, true, nullptr, "material");
    if (material_buffer)
        material_buffer->bind_and_write(MATERIAL_BINDING, block, MATERIAL_BYTES);
}

void c_material::draw_preview()
{
    FLOAT32 c[4];
    // Shininess shrinks the specular quad around its centre: at 0 it fills the unit square, at 1
    // it covers only the middle third.
    const FLOAT32 s = shininess * 0.3333333f;
    const struct {
        const FLOAT32* colour;
        FLOAT32 x0, x1, y0, y1;
    } quads[] = {{ambient, 0, 1, 0, 1},
                 {diffuse, 1, 2, 0, 1},
                 {specular, 2 + s, 3 - s, s, 1 - s},
                 {emission, 3.5f, 4.5f, 0, 1}};
    for (const auto& q : quads) {
        effective(q.colour, c);
        GOL::color4fv_cached(c);
        render_quad_strip({q.x0, q.y0, q.x0, q.y1, q.x1, q.y0, q.x1, q.y1});
    }
}

c_material* c_materials::get_from_index(c_materials* table, INT32 index)
{
    if (table == nullptr) {
        ::print_error("%s() trying to use a null c_materials", "c_materials::get_from_index");
        return nullptr;
    }
    if (index < 0 || index >= BANK_NB) {
        ::print_error("Index out of range, can't get material %d", index);
        return nullptr;
    }
    // Only looks the material up, so a valid index that was never used also gives null.
    return table->find_material(index);
}

void c_materials::update()
{
    cur = this;
    // Material 0 goes to both faces below, so a following use(0, 0) has nothing to send.
    applied_front = 0;
    applied_back = 0;
    if (c_material* m = get_or_create_at(0))
        m->apply(GL_FRONT_AND_BACK);
}

void c_materials::use(INT32 front, INT32 back)
{
    const bool front_changed = front != applied_front;
    const bool back_changed = back != applied_back;
    if (!front_changed && !back_changed)
        return;
    if (front_changed && back_changed && front == back) {
        if (c_material* m = get_or_create_at(front)) {
            // The indexes are recorded only once a material was obtained; after a failure they
            // keep their old values and the next call tries again.
            applied_front = applied_back = front;
            m->apply(GL_FRONT_AND_BACK);
        }
        return;
    }
    // Faces are handled separately here: from (0, 0), use(2, 0) applies the front alone and use(2,
    // 3) applies each face once.
    if (front_changed)
        if (c_material* m = get_or_create_at(front)) {
            applied_front = front;
            m->apply(GL_FRONT);
        }
    if (back_changed)
        if (c_material* m = get_or_create_at(back)) {
            applied_back = back;
            m->apply(GL_BACK);
        }
}

void c_materials::material_front_set_alpha(FLOAT32 alpha)
{
    if (applied_front == -1)
        return;
    c_material* m = find_material(applied_front);
    if (m == nullptr)
        return;
    FLOAT32 v[4];
    effective(m->diffuse, v);
    // Changes the GL state only, not the stored material. A use() with unchanged indexes won't
    // undo it, but calling this with alpha 1 sends the material's own value again.
    v[3] = alpha * m->diffuse[4];
    qgl::glMaterialfv(GL_FRONT, GL_DIFFUSE, v);
}

void c_materials::save_indices()
{
    if (cur)
        g_materials_saved_indices = {cur->applied_front, cur->applied_back};
}

void c_materials::restore_indices()
{
    // Sets the bookkeeping only and makes no GL calls.
    if (cur) {
        cur->applied_front = g_materials_saved_indices.front;
        cur->applied_back = g_materials_saved_indices.back;
    }
}
