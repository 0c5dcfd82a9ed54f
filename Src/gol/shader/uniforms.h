#pragma once
// Uniform sets of the GLSL programs: the locations of the fixed uniform
// names that shaders may declare, and caches that let integer and
// texture-info arrays be uploaded only when they change. Every name is
// optional: a name the program does not use has location -1 and is skipped.
//
//   qvk_tex2d sampler2D[16], qvk_samp0..qvk_samp15   texture units 0..15
//   qvk_lights uint                                   4 bits per GL light
//   qvk_vu_float[8] qvk_vu_int[4] qvk_vu_vec4[12]     vertex values
//   qvk_gu_float[4] qvk_gu_int[4] qvk_gu_vec4[4]      geometry values
//   qvk_fu_src qvk_fu_out, qvk_fu_float[24] qvk_fu_int[4] qvk_fu_vec4[8]
//   qvk_tex_size vec2[units] qvk_tex_dim qvk_tex_gen qvk_tex_env_mode int[units]
//   iMouse vec3, iGlobalTime float
//   qvk_cu_float[24] qvk_cu_int[4] qvk_cu_vec4[8]     compute values
//
// Integer arrays and qvk_tex_size are compared with the last upload from
// the first element: at the first difference that element and all after it
// are copied to the cache and the whole array is sent; otherwise nothing is
// sent. Floats and vec4 arrays are sent every time. View thread only.
#include "base/types.h"
#include "object/obj.h"

// What the render uniforms read of the layers above the GL layer, plugged
// by the application core at start. View thread.
struct uniform_sources {
    // The type of lit light k (0 .. LIGHT_NB_DRIVEN - 1); null: type 0.
    INT32 (*light_type)(INT32 k) = nullptr;
    // The mouse in render coordinates (0 .. 1 each) and whether a button is
    // down; null: (0, 0), no button.
    void (*mouse)(FLOAT64& u, FLOAT64& v, bool& down) = nullptr;
};
extern uniform_sources uniform_source;

// Value not set yet in the integer caches.
constexpr INT32 UNIFORM_NOT_SET = -42;
constexpr INT32 UNIFORM_SAMPLER_NB = 16;

// The uniform values of a shading node, in the node's member order.
struct shading_uniform_values {
    FLOAT32 vu_float[8] = {};
    INT32 vu_int[4] = {};
    FLOAT32 vu_vec4[12][4] = {};
    FLOAT32 gu_float[4] = {};
    INT32 gu_int[4] = {};
    FLOAT32 gu_vec4[4][4] = {};
    FLOAT32 fu_float[24] = {};
    INT32 fu_int[4] = {};
    FLOAT32 fu_vec4[8][4] = {};
    FLOAT32 cu_float[24] = {};
    INT32 cu_int[4] = {};
    FLOAT32 cu_vec4[8][4] = {};
    FLOAT32 fu_mouse_x = 0;
    FLOAT32 fu_mouse_y = 0;
    FLOAT32 fu_mouse_z = 0;
    FLOAT32 fu_time = 0;
    FLOAT32 fu_src = 0;
    FLOAT32 fu_out = 1;
};

// Per-unit modes filled by the layer drawing code (element 0 from the
// layer's mapping node).
extern INT32 tex_gen_modes[4];
extern INT32 tex_env_modes[4];
// Element 0 of both from the layer's mapping node: the generation mode 0
// while the node uses implicit coordinates, else its mode; its environment
// mode as it stands.
void shading_set_unit0_tex_modes(bool implicit, INT32 gen_mode, INT32 env_mode);

class c_uniforms_glsl : public c_obj {
public:
    ~c_uniforms_glsl() override;
    // reset, then the locations of the set in the GL program.
    virtual void locate(UINT32 program) = 0;
    // The caches to "not sent".
    virtual void reset() = 0;

    INT32 loc_tex2d = -1;
    // qvk_samp0.. : the first texture_sampler_nb_max are looked up, the
    // others hold -1.
    INT32 loc_samplers[UNIFORM_SAMPLER_NB] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1};

protected:
    c_uniforms_glsl() = default;
    // qvk_tex2d and the samplers.
    void locate_samplers(UINT32 program);
};

class c_uniforms_render_glsl : public c_uniforms_glsl {
public:
    c_uniforms_render_glsl();
    ~c_uniforms_render_glsl() override;
    void locate(UINT32 program) override;
    // The 24 cached integers to -42, the 8 cached sizes to 0.
    void reset() override;

    // Uploads to the bound program (the caller ran the program's use()).
    // The whole set, inside the profiling range
    // "c_shading::update_uniform_render"; the geometry values only when
    // geometry_valid; with mouse_time_auto the mouse values are first set
    // from the current mouse and render area.
    void upload_render(shading_uniform_values& values, bool geometry_valid, bool mouse_time_auto);
    // qvk_lights: 0 with GL lighting off, else per lit GL light k, bits
    // 4k..4k+3 = 1 + the light's type (SUN 1, BULB 2, SPOT 3).
    void upload_lights();
    static UINT32 lights_word();
    void upload_vertex_float(const shading_uniform_values& values);
    void upload_vertex_int(const shading_uniform_values& values);
    void upload_vertex_vec4(const shading_uniform_values& values);
    void upload_vertex(const shading_uniform_values& values);
    void upload_geometry_float(const shading_uniform_values& values);
    void upload_geometry_int(const shading_uniform_values& values);
    void upload_geometry_vec4(const shading_uniform_values& values);
    void upload_geometry(const shading_uniform_values& values);
    // qvk_fu_src, qvk_fu_out and qvk_fu_float.
    void upload_fragment_float(const shading_uniform_values& values);
    void upload_fragment_int(const shading_uniform_values& values);
    void upload_fragment_vec4(const shading_uniform_values& values);
    void upload_fragment(const shading_uniform_values& values);
    // fu_mouse_x = (x - left) / width, fu_mouse_y = (window height - bottom
    // - y) / height (0 for a size not above 0), fu_mouse_z = 1 while a mouse
    // button is down.
    static void mouse_from_current(shading_uniform_values& values);
    // iMouse and iGlobalTime.
    void upload_mouse_time(const shading_uniform_values& values);
    // qvk_tex_size, qvk_tex_dim, qvk_tex_gen (when tex_info_used). A unit
    // with a 2D target takes the size of its 2D texture-table slot (the
    // spare record for a slot out of the table); other units keep their
    // previous size entry.
    void upload_tex_info();
    void upload_tex_env_mode();

    bool tex_info_used = false;
    INT32 loc_lights = -1;
    INT32 loc_vu_float = -1;
    INT32 loc_vu_int = -1;
    INT32 loc_vu_vec4 = -1;
    INT32 loc_fu_src = -1;
    INT32 loc_fu_out = -1;
    INT32 loc_fu_float = -1;
    INT32 loc_fu_int = -1;
    INT32 loc_fu_vec4 = -1;
    INT32 loc_tex_gen = -1;
    INT32 loc_tex_dim = -1;
    INT32 loc_tex_size = -1;
    INT32 loc_tex_env_mode = -1;
    INT32 loc_gu_float = -1;
    INT32 loc_gu_int = -1;
    INT32 loc_gu_vec4 = -1;
    INT32 loc_mouse = -1;
    INT32 loc_global_time = -1;
    INT32 cache_vu_int[4];
    INT32 cache_gu_int[4];
    INT32 cache_fu_int[4];
    INT32 cache_tex_dim[4];
    INT32 cache_tex_gen[4];
    INT32 cache_tex_env_mode[4];
    FLOAT32 cache_tex_size[8];
    // Sizes being built for the next qvk_tex_size comparison.
    FLOAT32 tex_size[8] = {};
};

class c_uniforms_compute_glsl : public c_uniforms_glsl {
public:
    c_uniforms_compute_glsl();
    ~c_uniforms_compute_glsl() override;
    void locate(UINT32 program) override;
    // The 4 cached integers to -42.
    void reset() override;

    // glProgramUniform uploads to that program (it need not be bound).
    void upload_compute_float(UINT32 program, const shading_uniform_values& values);
    void upload_compute_int(UINT32 program, const shading_uniform_values& values);
    void upload_compute_vec4(UINT32 program, const shading_uniform_values& values);
    void upload_compute(UINT32 program, const shading_uniform_values& values);

    INT32 loc_cu_float = -1;
    INT32 loc_cu_int = -1;
    INT32 loc_cu_vec4 = -1;
    INT32 cache_cu_int[4];
};

// The whole-array compare-and-copy rule: true (cache updated from the first
// difference) when the values differ from the cache.
bool uniform_cache_update(INT32* cache, const INT32* values, INT32 n);
bool uniform_cache_update(FLOAT32* cache, const FLOAT32* values, INT32 n);
