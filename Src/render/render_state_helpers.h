#pragma once
// What the render-state nodes of a layer (clip, colour, fog, lights, light
// switch, mapping, model, multiple) and the drawing modules share:
// - face culling through the GL layer's state records;
// - two vector operations with a 4-lane path;
// - the process-wide current and focused node pointers of those classes and
//   the rule a node's destruction follows: no pointer keeps naming it (the
//   lights and mapping pointers fall back to the default node);
// - the class-wide GL buffers that the last live instance of a class
//   releases (light switch, material);
// - the per-frame computations of the colour modifier and the model node,
//   and the per-instance placements of the multiple node.
// The node classes keep their parameters; they call these with the values.
// View thread only.
#include "base/types.h"

class c_obj_ui;
class c_factory_base;
namespace gl {
class item;
class ssbo;
class ubo;
}  // namespace gl

// Face culling on or off, of `face` (GL_BACK, GL_FRONT) when on, through
// the GL layer's state records (a call that changes nothing sends nothing).
void render_cull_set(bool on, UINT32 face);

// Four two-float corners (x, y each) as one quad strip: a vertex array
// where the GL layer avoids vertex calls, else one call a vertex.
void render_quad_strip(const FLOAT32 (&v)[8]);

// v = w - v on x, y, z (the fourth float is never written).
void vec3_rsub(FLOAT32* v, const FLOAT32* w);
// v = v * w on four floats.
void vec4_mul(FLOAT32* v, const FLOAT32* w);

// --------------------------------------------------------------------------
// Node pointers

enum class render_node_kind : INT32 {
    clip = 0,
    color,
    fog,
    lights,
    lights_switch,
    map,
    model,
    multiple,
    count
};

struct render_node_pointers {
    c_obj_ui* current = nullptr;   // the node in force for the layer being processed
    c_obj_ui* focused = nullptr;   // the node of the layer in focus
    c_obj_ui* fallback = nullptr;  // the default node (lights and mapping only)
};

// The pointers of a kind; an out-of-range kind gives a scratch record after
// its line.
render_node_pointers& render_node_ptrs(render_node_kind kind);
// Whether the kind falls back to its default node (lights, mapping).
bool render_node_has_fallback(render_node_kind kind);
// The pointers that name the node take their value after its destruction:
// the default node for lights and mapping (none when the node was the
// default itself), none for the others. A destroyed default is forgotten.
void render_node_forget(render_node_kind kind, const c_obj_ui* node);

// The factory counts exactly one live instance: the destructor that sees it
// destroys the last one.
bool is_last_instance(const c_factory_base* factory);

// Class-wide buffers: the buffer's GL name deleted (a name of 0 prints
// "ask to delete a 0 buffer id"), the item destroyed, the pointer cleared.
// Nothing for a null pointer or an empty slot.
void release_class_buffer(gl::item** buffer);

// The light switches' shared buffers, created by the first light switch.
struct lights_switch_buffers_rec {
    gl::ssbo* light_spot = nullptr;
    gl::ssbo* light_point = nullptr;
    gl::ssbo* light_directional = nullptr;
    gl::ubo* light_nb = nullptr;
};
extern lights_switch_buffers_rec lights_switch_buffers;
// Releases them in the order "light_spot", "light_point",
// "light_directional", "light_nb".
void lights_switch_buffers_release();
// The materials' shared uniform buffer "material".
extern gl::ubo* material_buffer;
void material_buffer_release();

// The destruction steps of a render-state node, called from its destructor
// (the deleting and the in-place form alike) before the members go: the
// class-wide buffers when it is the last live instance (light switch; the
// material's own destructor calls material_node_release), then the pointers.
void render_node_release(render_node_kind kind, c_obj_ui* node, const c_factory_base* factory);
void material_node_release(const c_factory_base* factory);

// --------------------------------------------------------------------------
// Colour modifier

// The ten parameters, in table order.
struct color_mod_values {
    FLOAT32 grey_bias = 0;
    FLOAT32 grey_scale = 1;
    FLOAT32 red_bias = 0;
    FLOAT32 red_scale = 1;
    FLOAT32 green_bias = 0;
    FLOAT32 green_scale = 1;
    FLOAT32 blue_bias = 0;
    FLOAT32 blue_scale = 1;
    FLOAT32 alpha_bias = 0;
    FLOAT32 alpha_scale = 1;
};
// Effective bias and scale (red, green, blue, alpha) and the active flag.
struct color_mod_state {
    FLOAT32 bias[4] = {0, 0, 0, 0};
    FLOAT32 scale[4] = {1, 1, 1, 1};
    UINT8 active = 0;
};
// c_color_mod::update: effective values from the parameters; active when a
// scale differs from 1 or a bias from 0 (a NaN compares equal).
void color_mod_update(const color_mod_values& values, color_mod_state& state);
// A colour through the modifier while it is active: c * scale + bias.
void color_mod_apply(const color_mod_state& state, FLOAT32* rgba);

// --------------------------------------------------------------------------
// Model node

// c_model::update's sizes: g = global_size_factor x size_factor, then
// g x size_u, g x size_v, g x size_axe.
void model_effective_sizes(FLOAT32 global_size_factor, FLOAT32 size_factor, const FLOAT32 sizes[3],
                           FLOAT32 effective[3]);

// --------------------------------------------------------------------------
// Multiple node

// `render`: 0 "Regular", 1 "Multiple", 2 "Both". `Translation`: 0
// "Implicit", 1 "No".
constexpr INT32 MULTIPLE_RENDER_REGULAR = 0;
constexpr INT32 MULTIPLE_TRANSLATION_NO = 1;

// The preference "multiple_draw_allow": the multiple nodes may draw their
// instances (start value on). View thread.
extern bool multiple_draw_allow;

// c_multiple::update's test: preparation runs when `render` is not
// "Regular" and multiple_draw_allow is on.
bool multiple_update_prepares(INT32 render);
// The two other axis indices of `axe`: (2, 1), (2, 0), (0, 1); false for an
// axe outside 0 .. 2.
bool multiple_axis_pair(INT32 axe, INT32* i, INT32* j);
// The frame handed on for `axe`: (A3, A1, A2), (A2, A3, A1), (A1, A2, A3);
// false for an axe outside 0 .. 2.
bool multiple_axes_rotate(INT32 axe, const FLOAT32* a1, const FLOAT32* a2, const FLOAT32* a3,
                          const FLOAT32* out[3]);

// The node as the placements see it.
struct multiple_instance_node {
    void* node = nullptr;         // handed to the operations
    INT32 axe = 2;
    INT32 translation = 0;
    FLOAT32 offset[3] = {0, 0, 0};  // offset_u, offset_v, offset_axe
    bool color_image = false;     // an image is bound for colour
    FLOAT32 last_point[3] = {0, 0, 0};
    // c_multiple::get_img_color_at and c_multiple::transform_instance_oriented.
    void (*color_at)(void* node, const FLOAT32* point) = nullptr;
    void (*transform)(void* node, const FLOAT32* position, const FLOAT32* sizes, const FLOAT32* x,
                      const FLOAT32* y, const FLOAT32* z) = nullptr;
};
// c_multiple::align_normal and c_multiple::align_normal_with_offset for one
// instance at point p with sizes s and frame a1, a2, a3.
void multiple_align_normal(multiple_instance_node& m, const FLOAT32* p, const FLOAT32* s, const FLOAT32* a1,
                           const FLOAT32* a2, const FLOAT32* a3);
void multiple_align_normal_with_offset(multiple_instance_node& m, const FLOAT32* p, const FLOAT32* s,
                                       const FLOAT32* a1, const FLOAT32* a2, const FLOAT32* a3);
