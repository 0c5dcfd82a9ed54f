// What the render-state nodes and drawing modules share: vector operations
// with a 4-lane path, the current and focused node pointers and the multiple
// draw switch. View thread only.
#include "render/render_state_helpers.h"

#include <immintrin.h>

#include "base/print.h"
#include "base/vec.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "object/factory.h"

// Keeps the shared bookkeeping of the render-state nodes and does their small computations. One
// record per node kind names the current, focused and default node. A dying node goes through
// render_node_release, which frees class-wide buffers with the last light switch and then takes
// the node out of its record. The colour modifier is worked out once by color_mod_update and
// applied per colour by color_mod_apply. The multiple node's two placements compute a position,
// then share instance_draw to turn the frame and call the node's transform.
bool multiple_draw_allow = true;

namespace {

inline bool simd_on()
{
    return vector_lib == VECTOR_LIB_SIMD;
}

// Three floats into the low lanes, without reading past them.
inline __m128 load3(const FLOAT32* p)
{
    return _mm_setr_ps(p[0], p[1], p[2], 0.0f);
}

// Goes through an aligned array because _mm_store_ps needs 16-byte alignment, and copies back
// three floats so that whatever follows p[2] in the caller's memory stays untouched.
inline void store3(FLOAT32* p, __m128 v)
{
    alignas(16) FLOAT32 lanes[4];
    _mm_store_ps(lanes, v);
    p[0] = lanes[0];
    p[1] = lanes[1];
    p[2] = lanes[2];
}

render_node_pointers node_pointers[static_cast<int>(render_node_kind::count)];
render_node_pointers node_pointers_scratch;

}  // namespace

// The face is compared only when culling is on. Switching off keeps the recorded face, so
// switching on again with the same face sends glEnable alone. This relies on other code changing
// culling through the same state record.
void render_cull_set(bool on, UINT32 face)
{
    if (on != GOL::state_cache.cull_face) {
        if (on)
            qgl::glEnable(GL_CULL_FACE);
        else
            qgl::glDisable(GL_CULL_FACE);
        GOL::state_cache.cull_face = on;
    }
    if (on && face != GOL::state_cache.cull_face_mode) {
        qgl::glCullFace(face);
        GOL::state_cache.cull_face_mode = face;
    }
}

// Strip order runs in a zigzag, not around the outline: (0,0), (1,0), (0,1), (1,1) makes the unit
// square.
void render_quad_strip(const FLOAT32 (&v)[8])
{
    if (GOL::vertex_call_avoid) {
        // GL reads v during glDrawArrays, so the array need only live until the return. The vertex
        // array must already be enabled and no array buffer bound, or GL would take v as an offset
        // into that buffer.
        qgl::glVertexPointer(2, GL_FLOAT, 0, v);
        qgl::glDrawArrays(GL_QUAD_STRIP, 0, 4);
        return;
    }
    qgl::glBegin(GL_QUAD_STRIP);
    for (INT32 i = 0; i < 4; ++i)
        qgl::glVertex2fv(v + 2 * i);
    qgl::glEnd();
}

void vec3_rsub(FLOAT32* v, const FLOAT32* w)
{
    if (simd_on()) {
        store3(v, _mm_sub_ps(load3(w), load3(v)));
        return;
    }
    v[0] = w[0] - v[0];
    v[1] = w[1] - v[1];
    v[2] = w[2] - v[2];
}

void vec4_mul(FLOAT32* v, const FLOAT32* w)
{
    if (simd_on()) {
        // The unaligned load and store let callers pass any float pointer, but all four floats of
        // both must be readable.
        _mm_storeu_ps(v, _mm_mul_ps(_mm_loadu_ps(v), _mm_loadu_ps(w)));
        return;
    }
    v[0] *= w[0];
    v[1] *= w[1];
    v[2] *= w[2];
    v[3] *= w[3];
}

// --------------------------------------------------------------------------
// Node pointers

render_node_pointers& render_node_ptrs(render_node_kind kind)
{
    INT32 k = static_cast<INT32>(kind);
    if (k < 0 || k >= static_cast<INT32>(render_node_kind::count)) {
        debug_break("%s() kind %d out of range", "render_node_ptrs", k);
        // Cleared on each bad call, so nothing written through an earlier bad reference is seen by
        // the next caller.
        node_pointers_scratch = render_node_pointers();
        return node_pointers_scratch;
    }
    return node_pointers[k];
}

bool render_node_has_fallback(render_node_kind kind)
{
    return kind == render_node_kind::lights || kind == render_node_kind::map;
}

// The default is cleared before the replacement is read. If the lights default dies while it is
// also current and focused, the replacement is therefore null and all three pointers end up null.
// If another lights node dies, the pointers naming it move to the default.
void render_node_forget(render_node_kind kind, const c_obj_ui* node)
{
    if (node == nullptr)
        return;
    render_node_pointers& p = render_node_ptrs(kind);
    if (p.fallback == node)
        p.fallback = nullptr;
    c_obj_ui* replacement = render_node_has_fallback(kind) ? p.fallback : nullptr;
    if (p.current == node)
        p.current = replacement;
    if (p.focused == node)
        p.focused = replacement;
}

// Holds only while the dying instance is still counted, so destructors must ask before the factory
// lowers nb_obj.
bool is_last_instance(const c_factory_base* factory)
{
    return factory != nullptr && factory->nb_obj == 1;
}

void release_class_buffer(gl::item** buffer)
{
    if (buffer == nullptr || *buffer == nullptr)
        return;
    (*buffer)->delete_ogl();
    delete *buffer;
    *buffer = nullptr;
}

lights_switch_buffers_rec lights_switch_buffers;
gl::ubo* material_buffer = nullptr;

namespace {

template <class T>
void release_typed(T** buffer)
{
    // A T** does not convert to gl::item**, so a base-class copy is released. That call clears
    // only the copy, hence the separate clearing of the caller's slot.
    gl::item* it = *buffer;
    release_class_buffer(&it);
    *buffer = nullptr;
}

}  // namespace

void lights_switch_buffers_release()
{
    release_typed(&lights_switch_buffers.light_spot);
    release_typed(&lights_switch_buffers.light_point);
    release_typed(&lights_switch_buffers.light_directional);
    release_typed(&lights_switch_buffers.light_nb);
}

void material_buffer_release()
{
    release_typed(&material_buffer);
}

void render_node_release(render_node_kind kind, c_obj_ui* node, const c_factory_base* factory)
{
    if (kind == render_node_kind::lights_switch && is_last_instance(factory))
        lights_switch_buffers_release();
    render_node_forget(kind, node);
}

// Materials have no render_node_kind, so this handles the shared buffer only and leaves the node
// pointers alone.
void material_node_release(const c_factory_base* factory)
{
    if (is_last_instance(factory))
        material_buffer_release();
}

// --------------------------------------------------------------------------
// Colour modifier

namespace {

// A value differs from the reference when it is below or above it: a
// comparison with a NaN counts as equal.
inline bool differs(FLOAT32 value, FLOAT32 reference)
{
    return value < reference || value > reference;
}

}  // namespace

void color_mod_update(const color_mod_values& v, color_mod_state& s)
{
    s.bias[0] = v.grey_bias + v.red_bias;
    s.bias[1] = v.grey_bias + v.green_bias;
    s.bias[2] = v.grey_bias + v.blue_bias;
    s.bias[3] = v.alpha_bias;
    s.scale[0] = v.grey_scale * v.red_scale;
    s.scale[1] = v.grey_scale * v.green_scale;
    s.scale[2] = v.grey_scale * v.blue_scale;
    s.scale[3] = v.alpha_scale;
    bool active = false;
    for (int c = 0; c < 4; c++)
        if (differs(s.scale[c], 1.0f) || differs(s.bias[c], 0.0f))
            active = true;
    s.active = active ? 1 : 0;
}

// The result is not clamped: 0.8 with scale 1.5 and bias 0.1 becomes 1.3. An inactive state leaves
// the colour bit for bit as it was.
void color_mod_apply(const color_mod_state& state, FLOAT32* rgba)
{
    if (!state.active || rgba == nullptr)
        return;
    for (int c = 0; c < 4; c++)
        rgba[c] = rgba[c] * state.scale[c] + state.bias[c];
}

// --------------------------------------------------------------------------
// Model node

void model_effective_sizes(FLOAT32 global_size_factor, FLOAT32 size_factor, const FLOAT32 sizes[3],
                           FLOAT32 effective[3])
{
    FLOAT32 g = global_size_factor * size_factor;
    effective[0] = g * sizes[0];
    effective[1] = g * sizes[1];
    effective[2] = g * sizes[2];
}

// --------------------------------------------------------------------------
// Multiple node

bool multiple_update_prepares(INT32 render)
{
    return render != MULTIPLE_RENDER_REGULAR && multiple_draw_allow;
}

// On false, i and j are left unwritten, so callers must test the result before using them as
// indices.
bool multiple_axis_pair(INT32 axe, INT32* i, INT32* j)
{
    static const INT32 pairs[3][2] = {{2, 1}, {2, 0}, {0, 1}};
    if (axe < 0 || axe > 2)
        return false;
    *i = pairs[axe][0];
    *j = pairs[axe][1];
    return true;
}

// a3 lands in slot axe, and the other two follow in cyclic order. A cyclic shift keeps the frame's
// handedness, where a plain swap would mirror the instance.
bool multiple_axes_rotate(INT32 axe, const FLOAT32* a1, const FLOAT32* a2, const FLOAT32* a3,
                          const FLOAT32* out[3])
{
    switch (axe) {
    case 0:
        out[0] = a3;
        out[1] = a1;
        out[2] = a2;
        return true;
    case 1:
        out[0] = a2;
        out[1] = a3;
        out[2] = a1;
        return true;
    case 2:
        out[0] = a1;
        out[1] = a2;
        out[2] = a3;
        return true;
    default:
        return false;
    }
}

namespace {

const FLOAT32 origin[3] = {0, 0, 0};

// Both placements end here. An axe outside 0..2 or a missing transform draws nothing, and the
// sizes are passed on in their own order while the axes are turned.
void instance_draw(multiple_instance_node& m, const FLOAT32* position, const FLOAT32* s, const FLOAT32* a1,
                   const FLOAT32* a2, const FLOAT32* a3)
{
    const FLOAT32* axes[3];
    if (!multiple_axes_rotate(m.axe, a1, a2, a3, axes))
        return;
    if (m.transform != nullptr)
        m.transform(m.node, position, s, axes[0], axes[1], axes[2]);
}

}  // namespace

void multiple_align_normal(multiple_instance_node& m, const FLOAT32* p, const FLOAT32* s, const FLOAT32* a1,
                           const FLOAT32* a2, const FLOAT32* a3)
{
    // The colour is looked up at p itself, before the transform, so an instance keeps its image
    // colour even when translation is off and it is placed at the origin.
    if (m.color_image && m.color_at != nullptr)
        m.color_at(m.node, p);
    m.last_point[0] = p[0];
    m.last_point[1] = p[1];
    m.last_point[2] = p[2];
    instance_draw(m, m.translation == MULTIPLE_TRANSLATION_NO ? origin : p, s, a1, a2, a3);
}

void multiple_align_normal_with_offset(multiple_instance_node& m, const FLOAT32* p, const FLOAT32* s,
                                       const FLOAT32* a1, const FLOAT32* a2, const FLOAT32* a3)
{
    if (m.color_image && m.color_at != nullptr)
        m.color_at(m.node, p);
    INT32 i = 0;
    INT32 j = 0;
    // This test has to precede the reads of m.offset, which would otherwise be indexed with a bad
    // axe.
    if (!multiple_axis_pair(m.axe, &i, &j))
        return;  // nothing is drawn for an axe outside 0 .. 2
    // With translation off, both p and the offset are dropped and the instance sits at the origin.
    FLOAT32 position[3] = {0, 0, 0};
    if (m.translation != MULTIPLE_TRANSLATION_NO) {
        // For axe 2, offset (0.5, 0, 1) and sizes (2, 2, 2), k3 is 1, k1 is 0.5 * 2 = 1 and k2 is
        // 0, so the position is p + a3 + a1.
        const FLOAT32 k3 = m.offset[m.axe];
        const FLOAT32 k1 = m.offset[i] * s[i];
        const FLOAT32 k2 = m.offset[j] * s[j];
        if (simd_on()) {
            __m128 v = _mm_add_ps(load3(p), _mm_mul_ps(_mm_set1_ps(k3), load3(a3)));
            v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(k1), load3(a1)));
            v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(k2), load3(a2)));
            store3(position, v);
        } else {
            // Adds the terms in the same order as the 4-lane path, a3, a1, then a2, because the
            // rounding of float sums depends on the order.
            for (int c = 0; c < 3; c++) {
                FLOAT32 x = p[c] + k3 * a3[c];
                x = x + k1 * a1[c];
                position[c] = x + k2 * a2[c];
            }
        }
    }
    instance_draw(m, position, s, a1, a2, a3);
}
