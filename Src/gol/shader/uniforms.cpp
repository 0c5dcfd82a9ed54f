// Uniform sets of the GLSL programs and the uploads of a shading node's
// values, and the sources the render uniforms read above the GL layer. View
// thread only.
#include "gol/shader/uniforms.h"

#include <cstdio>

#include "base/spy.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/tex_names.h"

// Finds the uniform locations of a linked GLSL program and sends a shading node's values to them.
// locate has to run first: it clears the caches and fills the locations that the upload methods
// test, so a set belongs to the program it was last located in. Render uploads use glUniform on
// the bound program, compute uploads use glProgramUniform on a named one. Integer arrays and
// texture sizes are first compared with the set's own cache. Lights, texture units and the two
// mode arrays are shared state, read at upload time.
uniform_sources uniform_source;

INT32 tex_gen_modes[4] = {};
INT32 tex_env_modes[4] = {};

void shading_set_unit0_tex_modes(bool implicit, INT32 gen_mode, INT32 env_mode)
{
    // Nothing is sent here: the new modes reach a program at its next upload_tex_info and
    // upload_tex_env_mode, whose caches notice the change.
    tex_gen_modes[0] = implicit ? 0 : gen_mode;
    tex_env_modes[0] = env_mode;
}

namespace {

constexpr UINT32 UNIFORM_RANGE_COLOR = 0xFF00FF80;
constexpr INT32 TEX_UNIT_UNIFORM_NB = 4;

// Returns true when the caller must upload. The cache is already updated by then, so a caller that
// ignores the result would leave the program with old values that later calls take for current.
template <class T>
bool cache_update(T* cache, const T* values, INT32 n)
{
    for (INT32 i = 0; i < n; ++i) {
        if (cache[i] != values[i]) {
            // Elements before i are known to be equal, so the copy starts at i. With cache {1, 2,
            // 3, 4} and values {1, 5, 3, 6} it starts at i = 1 and writes 5, 3, 6.
            for (INT32 j = i; j < n; ++j)
                cache[j] = values[j];
            return true;
        }
    }
    return false;
}

void fill(INT32* values, INT32 n, INT32 value)
{
    for (INT32 i = 0; i < n; ++i)
        values[i] = value;
}

// Texture units that the texture-info uniforms describe.
INT32 tex_units()
{
    INT32 units = GOL::texture_unit_nb_used;
    if (units > TEX_UNIT_UNIFORM_NB)
        units = TEX_UNIT_UNIFORM_NB;
    // The result stays in 0..4, which bounds all indexing of the four-element arrays and of the
    // eight size floats: 6 used units give 4, a negative count gives 0. With 0 units the compare
    // loop finds no difference and no upload follows.
    return units < 0 ? 0 : units;
}

void upload_int_array(INT32 location, INT32* cache, const INT32* values, INT32 n)
{
    // The location is tested first so that the cache stays untouched when the program has no such
    // uniform. The upload goes to the bound program.
    if (location != -1 && cache_update(cache, values, n))
        qgl::glUniform1iv(location, n, values);
}

}  // namespace

bool uniform_cache_update(INT32* cache, const INT32* values, INT32 n)
{
    return cache_update(cache, values, n);
}

bool uniform_cache_update(FLOAT32* cache, const FLOAT32* values, INT32 n)
{
    return cache_update(cache, values, n);
}

// ---------------------------------------------------------------------------
// c_uniforms_glsl

c_uniforms_glsl::~c_uniforms_glsl() = default;

void c_uniforms_glsl::locate_samplers(UINT32 program)
{
    // Only locations are recorded here; no texture unit is assigned to the samplers.
    loc_tex2d = qgl::glGetUniformLocation(program, "qvk_tex2d");
    INT32 n = GOL::texture_sampler_nb_max;
    if (n > UNIFORM_SAMPLER_NB)
        n = UNIFORM_SAMPLER_NB;
    // The longest name, qvk_samp15, takes 11 bytes with its terminator.
    char name[16];
    for (INT32 i = 0; i < UNIFORM_SAMPLER_NB; ++i) {
        if (i < n) {
            std::snprintf(name, sizeof name, "qvk_samp%d", static_cast<int>(i));
            loc_samplers[i] = qgl::glGetUniformLocation(program, name);
        } else {
            // Overwrites what an earlier locate may have left, so that no location of another
            // program survives.
            loc_samplers[i] = -1;
        }
    }
}

// ---------------------------------------------------------------------------
// c_uniforms_render_glsl

c_uniforms_render_glsl::c_uniforms_render_glsl()
{
    // The integer caches and cache_tex_size have no initialisers in the class, so they hold
    // indeterminate values until this call.
    c_uniforms_render_glsl::reset();
}

c_uniforms_render_glsl::~c_uniforms_render_glsl() = default;

void c_uniforms_render_glsl::reset()
{
    fill(cache_vu_int, 4, UNIFORM_NOT_SET);
    fill(cache_gu_int, 4, UNIFORM_NOT_SET);
    fill(cache_fu_int, 4, UNIFORM_NOT_SET);
    fill(cache_tex_dim, 4, UNIFORM_NOT_SET);
    fill(cache_tex_gen, 4, UNIFORM_NOT_SET);
    fill(cache_tex_env_mode, 4, UNIFORM_NOT_SET);
    // Sizes start at 0, the value GL gives uniforms at link time, so an all-zero size array needs
    // no upload. tex_size itself is not cleared and keeps the sizes gathered so far.
    for (FLOAT32& size : cache_tex_size)
        size = 0;
}

void c_uniforms_render_glsl::locate(UINT32 program)
{
    // The caches describe what the previous program received. Without the reset, equal values
    // would be skipped and the new program would never get them.
    reset();
    locate_samplers(program);
    loc_lights = qgl::glGetUniformLocation(program, "qvk_lights");
    loc_vu_float = qgl::glGetUniformLocation(program, "qvk_vu_float");
    loc_vu_int = qgl::glGetUniformLocation(program, "qvk_vu_int");
    loc_vu_vec4 = qgl::glGetUniformLocation(program, "qvk_vu_vec4");
    loc_fu_src = qgl::glGetUniformLocation(program, "qvk_fu_src");
    loc_fu_out = qgl::glGetUniformLocation(program, "qvk_fu_out");
    loc_fu_float = qgl::glGetUniformLocation(program, "qvk_fu_float");
    loc_fu_int = qgl::glGetUniformLocation(program, "qvk_fu_int");
    loc_fu_vec4 = qgl::glGetUniformLocation(program, "qvk_fu_vec4");
    loc_tex_gen = qgl::glGetUniformLocation(program, "qvk_tex_gen");
    loc_tex_dim = qgl::glGetUniformLocation(program, "qvk_tex_dim");
    loc_tex_size = qgl::glGetUniformLocation(program, "qvk_tex_size");
    loc_tex_env_mode = qgl::glGetUniformLocation(program, "qvk_tex_env_mode");
    loc_gu_float = qgl::glGetUniformLocation(program, "qvk_gu_float");
    loc_gu_int = qgl::glGetUniformLocation(program, "qvk_gu_int");
    loc_gu_vec4 = qgl::glGetUniformLocation(program, "qvk_gu_vec4");
    loc_mouse = qgl::glGetUniformLocation(program, "iMouse");
    loc_global_time = qgl::glGetUniformLocation(program, "iGlobalTime");
    // Lets upload_tex_info skip its walk over the units. qvk_tex_env_mode is left out because
    // upload_tex_env_mode tests its own location.
    tex_info_used = loc_tex_dim != -1 || loc_tex_gen != -1 || loc_tex_size != -1;
}

UINT32 c_uniforms_render_glsl::lights_word()
{
    if (!GOL::state_cache.lighting)
        return 0;
    UINT32 word = 0;
    for (INT32 k = 0; k < GOL::LIGHT_NB_DRIVEN; ++k)
        if (GOL::state_cache.lights[k]) {
            // Without a plugged callback a lit light counts as type 0 and still gives a non-zero
            // field.
            const INT32 type = uniform_source.light_type ? uniform_source.light_type(k) : 0;
            // Adding 1 keeps a lit light of type 0 apart from an unlit one. Light 0 of type 0 and
            // light 2 of type 2 give 0x1 | 0x300 = 0x301. The mask keeps a large type from
            // spilling into the next light's bits; 32 bits have room for eight lights.
            word |= (static_cast<UINT32>(1 + type) & 0xFu) << (4 * k);
        }
    return word;
}

void c_uniforms_render_glsl::upload_lights()
{
    if (loc_lights != -1)
        qgl::glUniform1ui(loc_lights, lights_word());
}

void c_uniforms_render_glsl::upload_vertex_float(const shading_uniform_values& values)
{
    if (loc_vu_float != -1)
        qgl::glUniform1fv(loc_vu_float, 8, values.vu_float);
}

void c_uniforms_render_glsl::upload_vertex_int(const shading_uniform_values& values)
{
    upload_int_array(loc_vu_int, cache_vu_int, values.vu_int, 4);
}

void c_uniforms_render_glsl::upload_vertex_vec4(const shading_uniform_values& values)
{
    // The count is in vec4 elements, not floats: 12 elements read 48 contiguous floats from the
    // two-dimensional array.
    if (loc_vu_vec4 != -1)
        qgl::glUniform4fv(loc_vu_vec4, 12, &values.vu_vec4[0][0]);
}

void c_uniforms_render_glsl::upload_vertex(const shading_uniform_values& values)
{
    upload_vertex_float(values);
    upload_vertex_int(values);
    upload_vertex_vec4(values);
}

void c_uniforms_render_glsl::upload_geometry_float(const shading_uniform_values& values)
{
    if (loc_gu_float != -1)
        qgl::glUniform1fv(loc_gu_float, 4, values.gu_float);
}

void c_uniforms_render_glsl::upload_geometry_int(const shading_uniform_values& values)
{
    upload_int_array(loc_gu_int, cache_gu_int, values.gu_int, 4);
}

void c_uniforms_render_glsl::upload_geometry_vec4(const shading_uniform_values& values)
{
    if (loc_gu_vec4 != -1)
        qgl::glUniform4fv(loc_gu_vec4, 4, &values.gu_vec4[0][0]);
}

void c_uniforms_render_glsl::upload_geometry(const shading_uniform_values& values)
{
    upload_geometry_float(values);
    upload_geometry_int(values);
    upload_geometry_vec4(values);
}

void c_uniforms_render_glsl::upload_fragment_float(const shading_uniform_values& values)
{
    // Three separate uniforms, each with its own test, since a shader may use one without the
    // others.
    if (loc_fu_src != -1)
        qgl::glUniform1f(loc_fu_src, values.fu_src);
    if (loc_fu_out != -1)
        qgl::glUniform1f(loc_fu_out, values.fu_out);
    if (loc_fu_float != -1)
        qgl::glUniform1fv(loc_fu_float, 24, values.fu_float);
}

void c_uniforms_render_glsl::upload_fragment_int(const shading_uniform_values& values)
{
    upload_int_array(loc_fu_int, cache_fu_int, values.fu_int, 4);
}

void c_uniforms_render_glsl::upload_fragment_vec4(const shading_uniform_values& values)
{
    if (loc_fu_vec4 != -1)
        qgl::glUniform4fv(loc_fu_vec4, 8, &values.fu_vec4[0][0]);
}

void c_uniforms_render_glsl::upload_fragment(const shading_uniform_values& values)
{
    upload_fragment_float(values);
    upload_fragment_int(values);
    upload_fragment_vec4(values);
}

void c_uniforms_render_glsl::mouse_from_current(shading_uniform_values& values)
{
    FLOAT64 u = 0, v = 0;
    bool down = false;
    // With no callback plugged the defaults above stand, so the node's mouse values become 0, 0, 0
    // instead of keeping older ones.
    if (uniform_source.mouse)
        uniform_source.mouse(u, v, down);
    values.fu_mouse_x = static_cast<FLOAT32>(u);
    values.fu_mouse_y = static_cast<FLOAT32>(v);
    values.fu_mouse_z = down ? 1.0f : 0.0f;
}

void c_uniforms_render_glsl::upload_mouse_time(const shading_uniform_values& values)
{
    if (loc_mouse != -1) {
        // The three members are gathered into one array because iMouse is a single vec3.
        const FLOAT32 mouse[3] = {values.fu_mouse_x, values.fu_mouse_y, values.fu_mouse_z};
        qgl::glUniform3fv(loc_mouse, 1, mouse);
    }
    if (loc_global_time != -1)
        qgl::glUniform1f(loc_global_time, values.fu_time);
}

void c_uniforms_render_glsl::upload_tex_info()
{
    if (!tex_info_used)
        return;
    const INT32 units = tex_units();
    // Rebuilt on each call, unlike tex_size, so a unit that has been switched off reports its
    // current state at once.
    INT32 dims[TEX_UNIT_UNIFORM_NB] = {};
    for (INT32 i = 0; i < units; ++i) {
        const GOL::texture_unit_state& unit = GOL::texture_unit_states[i];
        dims[i] = unit.enabled;
        if (unit.enabled != GOL::TEXTURE_TARGET_2D)
            continue;
        // While the texture table does not exist the record is null and the unit keeps its last
        // size. For unit 1 with a 640 x 480 texture, entries 2 and 3 become 640 and 480.
        if (const c_tex_info_2d* record = c_tex2d_base::table != nullptr ? c_tex2d_base::get(unit.bind_2d) : nullptr) {
            tex_size[2 * i] = static_cast<FLOAT32>(record->width);
            tex_size[2 * i + 1] = static_cast<FLOAT32>(record->height);
        }
    }
    // The compare counts floats, two per unit, while glUniform2fv counts vec2 elements.
    if (loc_tex_size != -1 && cache_update(cache_tex_size, tex_size, 2 * units))
        qgl::glUniform2fv(loc_tex_size, units, tex_size);
    upload_int_array(loc_tex_dim, cache_tex_dim, dims, units);
    upload_int_array(loc_tex_gen, cache_tex_gen, tex_gen_modes, units);
}

void c_uniforms_render_glsl::upload_tex_env_mode()
{
    upload_int_array(loc_tex_env_mode, cache_tex_env_mode, tex_env_modes, tex_units());
}

// values is not const because mouse_time_auto overwrites its mouse members. The profiling range
// has to be closed on every path, so an early return added here would need its own
// POP_RANGE_DIRECT.
void c_uniforms_render_glsl::upload_render(shading_uniform_values& values, bool geometry_valid,
                                           bool mouse_time_auto)
{
    PUSH_RANGE_DIRECT("c_shading::update_uniform_render", UNIFORM_RANGE_COLOR);
    // 1 to 4.
    upload_lights();
    upload_vertex(values);
    if (geometry_valid)
        upload_geometry(values);
    upload_fragment(values);
    // 5, 6.
    if (mouse_time_auto)
        mouse_from_current(values);
    // Has to follow mouse_from_current, or iMouse would carry the values of the previous call. The
    // time is taken from values as it stands in both cases.
    upload_mouse_time(values);
    // 7, 8.
    upload_tex_info();
    upload_tex_env_mode();
    POP_RANGE_DIRECT();
}

// ---------------------------------------------------------------------------
// c_uniforms_compute_glsl

c_uniforms_compute_glsl::c_uniforms_compute_glsl()
{
    c_uniforms_compute_glsl::reset();
}

c_uniforms_compute_glsl::~c_uniforms_compute_glsl() = default;

void c_uniforms_compute_glsl::reset()
{
    fill(cache_cu_int, 4, UNIFORM_NOT_SET);
}

void c_uniforms_compute_glsl::locate(UINT32 program)
{
    reset();
    locate_samplers(program);
    loc_cu_float = qgl::glGetUniformLocation(program, "qvk_cu_float");
    loc_cu_int = qgl::glGetUniformLocation(program, "qvk_cu_int");
    loc_cu_vec4 = qgl::glGetUniformLocation(program, "qvk_cu_vec4");
}

// program has to be the one last passed to locate: the locations, and for the integers the cache,
// are only valid for it.
void c_uniforms_compute_glsl::upload_compute_float(UINT32 program, const shading_uniform_values& values)
{
    if (loc_cu_float != -1)
        qgl::glProgramUniform1fv(program, loc_cu_float, 24, values.cu_float);
}

void c_uniforms_compute_glsl::upload_compute_int(UINT32 program, const shading_uniform_values& values)
{
    // Does not use upload_int_array, which would send to the bound program instead of the one
    // named here.
    if (loc_cu_int != -1 && cache_update(cache_cu_int, values.cu_int, 4))
        qgl::glProgramUniform1iv(program, loc_cu_int, 4, values.cu_int);
}

void c_uniforms_compute_glsl::upload_compute_vec4(UINT32 program, const shading_uniform_values& values)
{
    if (loc_cu_vec4 != -1)
        qgl::glProgramUniform4fv(program, loc_cu_vec4, 8, &values.cu_vec4[0][0]);
}

void c_uniforms_compute_glsl::upload_compute(UINT32 program, const shading_uniform_values& values)
{
    upload_compute_float(program, values);
    upload_compute_int(program, values);
    upload_compute_vec4(program, values);
}
