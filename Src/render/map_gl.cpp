// The mapping node in GL (the "applying" members of map.h): its update
// (texture environment, blending, alpha test, smoothing, scrolling range),
// its draw (texture target, coordinate generation, texture matrix), the
// texture parameters, the corners and the toggles. View thread only, with
// the GL context current.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>

#include "base/clock.h"
#include "base/print.h"
#include "bdd/image/bdd_feedback.h"
#include "draw/sin_table.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"
#include "render/camera.h"
#include "render/frame_pass.h"
#include "object/factory.h"
#include "render/map.h"
#include "render/render_state_helpers.h"

namespace {

// Indexed by the option number through pick, so the order is part of the parameter's meaning:
// entry 2, the default, is GL_FUNC_ADD, and the KHR equations must start at entry 5, where
// blend_equation_enum tests for them.
const UINT32 equation_gl[20] = {GL_MIN,
                                GL_MAX,
                                GL_FUNC_ADD,
                                GL_FUNC_SUBTRACT,
                                GL_FUNC_REVERSE_SUBTRACT,
                                GL_MULTIPLY_KHR,
                                GL_SCREEN_KHR,
                                GL_OVERLAY_KHR,
                                GL_DARKEN_KHR,
                                GL_LIGHTEN_KHR,
                                GL_COLORDODGE_KHR,
                                GL_COLORBURN_KHR,
                                GL_HARDLIGHT_KHR,
                                GL_SOFTLIGHT_KHR,
                                GL_DIFFERENCE_KHR,
                                GL_EXCLUSION_KHR,
                                GL_HSL_HUE_KHR,
                                GL_HSL_SATURATION_KHR,
                                GL_HSL_COLOR_KHR,
                                GL_HSL_LUMINOSITY_KHR};
// The defaults 6 and 7 of blend_src and blend_dst select GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA,
// the usual transparency pair. Inserting an entry would shift the meaning of the options after it.
const UINT32 factor_gl[19] = {GL_ZERO,
                              GL_ONE,
                              GL_SRC_COLOR,
                              GL_ONE_MINUS_SRC_COLOR,
                              GL_DST_COLOR,
                              GL_ONE_MINUS_DST_COLOR,
                              GL_SRC_ALPHA,
                              GL_ONE_MINUS_SRC_ALPHA,
                              GL_DST_ALPHA,
                              GL_ONE_MINUS_DST_ALPHA,
                              GL_CONSTANT_COLOR,
                              GL_ONE_MINUS_CONSTANT_COLOR,
                              GL_CONSTANT_ALPHA,
                              GL_ONE_MINUS_CONSTANT_ALPHA,
                              GL_SRC_ALPHA_SATURATE,
                              GL_SRC1_COLOR,
                              GL_ONE_MINUS_SRC1_COLOR,
                              GL_SRC1_ALPHA,
                              GL_ONE_MINUS_SRC1_ALPHA};
const UINT32 wrap_gl[5] = {GL_CLAMP_TO_BORDER, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_MIRRORED_REPEAT,
                           GL_MIRROR_CLAMP_TO_EDGE};
const UINT32 filter_gl[6] = {GL_NEAREST,
                             GL_LINEAR,
                             GL_NEAREST_MIPMAP_NEAREST,
                             GL_LINEAR_MIPMAP_NEAREST,
                             GL_NEAREST_MIPMAP_LINEAR,
                             GL_LINEAR_MIPMAP_LINEAR};
const UINT32 env_gl[5] = {GL_MODULATE, GL_REPLACE, GL_ADD, GL_BLEND, GL_DECAL};
// Entry 1 is GL_ALWAYS. apply_update compares alpha_test with 1 directly, so this position cannot
// move on its own.
const UINT32 test_gl[8] = {GL_NEVER, GL_ALWAYS, GL_GREATER, GL_GEQUAL, GL_EQUAL, GL_LEQUAL, GL_LESS, GL_NOTEQUAL};

// Clamps the option into the table, so an out-of-range parameter still gives a valid enum: with 20
// entries, -1 reads entry 0 and 25 reads entry 19. N is deduced from the array, so the bound
// follows the table when it grows.
template <size_t N>
UINT32 pick(const UINT32 (&table)[N], INT32 option)
{
    return table[option < 0 ? 0 : (option >= static_cast<INT32>(N) ? static_cast<INT32>(N) - 1 : option)];
}

// Capability switched through the layer's shadow, sent only on a change.
void set_cap(GLenum cap, bool& shadow, bool on)
{
    // The shadow has to agree with GL. A capability switched elsewhere without updating its shadow
    // would make this test drop a call that was needed.
    if (shadow == on)
        return;
    if (on)
        qgl::glEnable(cap);
    else
        qgl::glDisable(cap);
    shadow = on;
}

// Same scheme as set_cap for the coordinate generators, whose shadows are bytes belonging to one
// texture unit: the unit whose shadow is passed must be the active one.
void set_gen(GLenum coord, UINT8& shadow, bool on)
{
    if ((shadow != 0) == on)
        return;
    if (on)
        qgl::glEnable(coord);
    else
        qgl::glDisable(coord);
    shadow = on ? 1 : 0;
}

// 0 stands for no target, for dimension 0 as for an unknown value. draw tests for it before
// enabling or disabling anything.
GLenum target_of(INT32 dimension)
{
    switch (dimension) {
    case 1: return GL_TEXTURE_1D;
    case 2: return GL_TEXTURE_2D;
    case 3: return GL_TEXTURE_3D;
    default: return 0;
    }
}

// One entry point stands for the whole group: a loaded glTexEnvi is taken as the sign that GL
// calls can be made. Without it the update still computes the range and corners, but sends no
// state.
bool gl_ready()
{
    return qgl::is_loaded(qgl::entry::glTexEnvi);
}

bool same_name(const c_obj_ui* obj, const o_str& name)
{
    return std::strcmp(obj->_name_symbo.c_str(), name.c_str()) == 0;
}

}  // namespace

// Null until it is plugged from outside; projector_camera then gives no camera for the by-index
// mode.
c_obj_ui* (*c_map::camera_by_index)(INT32 index) = nullptr;

c_obj_ui* c_map::uv_source()
{
    // Switching the source off or emptying its name drops the link at once, so turning it on again
    // starts a new search.
    if (!uv_src_bdd_use || uv_src_bdd_name_symbo.len == 0) {
        uv_src = nullptr;
        return nullptr;
    }
    // The name is compared on each call, so renaming the module or editing the parameter leads to
    // a new search, while the usual case costs one string comparison.
    if (uv_src != nullptr && same_name(uv_src, uv_src_bdd_name_symbo))
        return uv_src;
    uv_src = nullptr;
    c_obj_ui* found = find_near_by_class_prefix("bdd", 3, uv_src_bdd_name_symbo.c_str());
    if (found == nullptr)
        return nullptr;
    // The search accepts any class whose name starts with the prefix, so the exact kind is checked
    // here. The link stays null on a mismatch, and the search and its message come back on each
    // call until the name or the module changes.
    if (found->_factory == nullptr || !found->_factory->is_a("bdd_uv")) {
        ::print_error("%s() found a bdd but this not a bdd_uv", "c_map::update");
        return nullptr;
    }
    uv_src = found;
    return found;
}

c_obj_ui* c_map::projector_camera()
{
    // The index mode asks the hook each time and does not touch camera_found; only the name mode
    // keeps a link.
    if (camera_use == 2)
        return camera_by_index ? camera_by_index(camera_index) : nullptr;
    if (camera_use != 1 || camera_name_symbo.len == 0)
        return nullptr;
    if (camera_found != nullptr && same_name(camera_found, camera_name_symbo))
        return camera_found;
    camera_found = nullptr;
    // Tries the node itself, then its parent, then its grandparent, and stops at the first match,
    // so the closest camera wins when several share a name. The null test ends the climb early
    // near the top of the tree.
    c_obj_ui* where = this;
    for (INT32 level = 0; level < 3 && where != nullptr; level++, where = where->_root)
        if (c_obj_ui* cam = where->find_in_branch("quorvelcam", camera_name_symbo.c_str())) {
            camera_found = cam;
            return cam;
        }
    return nullptr;
}

UINT32 c_map::blend_equation_enum(INT32 option)
{
    // Tested before the table is read, so options 5 and above, even those past its end, become
    // GL_FUNC_ADD when the advanced equations are not available.
    if (option >= 5 && !GOL::blend_equation_advanced_can)
        return GL_FUNC_ADD;
    return pick(equation_gl, option);
}

UINT32 c_map::blend_factor_enum(INT32 option) { return pick(factor_gl, option); }
UINT32 c_map::wrap_enum(INT32 option) { return pick(wrap_gl, option); }
UINT32 c_map::filter_enum(INT32 option) { return pick(filter_gl, option); }
UINT32 c_map::env_enum(INT32 option) { return pick(env_gl, option); }
UINT32 c_map::alpha_test_enum(INT32 option) { return pick(test_gl, option); }

void c_map::param_init_done()
{
    c_obj_ui::param_init_done();
    // Raised after the base class has finished, so that setters called while the parameters are
    // being created print no switch lines.
    report = true;
    offset[0] = offset[1] = offset[2] = 0;
}

// ---------------------------------------------------------------- update

void c_map::scroll_and_range(FLOAT64 t, FLOAT64 reset_time, bool advance)
{
    // The sides are rewritten as origin and size on each update, overwriting what set_tex_ori or
    // set_tex_uv stored. Left 0.25 and right 0.75 give origin -0.25 and size 0.5; with no offset,
    // factor 1 and no centring, the range below is again 0.25 to 0.75.
    if (tex_by_side) {
        tex_ori[0] = -tex_left;
        tex_ori[1] = -tex_bottom;
        tex_ori[2] = -tex_w_min;
        tex_size[0] = tex_right - tex_left;
        tex_size[1] = tex_top - tex_bottom;
        tex_size[2] = tex_w_max - tex_w_min;
    }
    bool stepped = false;
    // The trigger wins over the clock and clears itself, so raising it once zeroes the offsets in
    // one update, which takes no time step.
    if (tex_restart_trig) {
        offset[0] = offset[1] = offset[2] = 0;
        tex_restart_trig = false;
    } else if (advance && t != last_time) {
        // The clock went back (a restart): count from its reset and start
        // the offsets again.
        if (clock_step_restart(t, reset_time, last_time, last_step)) {
            offset[0] = offset[1] = offset[2] = 0;
            tex_restart_trig = false;
        }
        stepped = true;
    }
    // The offsets move once per new time: a node updated several times in a
    // frame (stereo fields, side views) does not scroll faster.
    if (stepped && tex_speed_factor != 0 && (tex_speed[0] != 0 || tex_speed[1] != 0 || tex_speed[2] != 0)) {
        // The minus sign moves the window against the speed, so the image appears to move along
        // it. With speed 0.5, factor 1 and a step of 0.02 s, the offset changes by -0.01.
        const FLOAT64 k = -static_cast<FLOAT64>(tex_speed_factor) * last_step;
        for (INT32 i = 0; i < 3; i++)
            offset[i] += static_cast<FLOAT32>(tex_speed[i] * k);
    }
    for (INT32 i = 0; i < 3; i++) {
        // When centred, scaled holds half the size, because the range extends by it on both sides
        // of p: size 1, factor 1 and no offset or origin give -0.5 to 0.5, against 0 to 1
        // otherwise. draw uses the same scaled values for its planes.
        scaled[i] = tex_factor * tex_size[i] * (tex_coor_centered ? 0.5f : 1.0f);
        const FLOAT32 p = offset[i] - tex_ori[i];
        range_start[i] = tex_coor_centered ? p - scaled[i] : p;
        range_end[i] = p + scaled[i];
    }
    // Raised on each call, even when the range did not change. Corners written by hand through the
    // setters therefore last only until the next update.
    quad_rebuild = box_rebuild = true;
}

// Must run before draw and before the corners are read, since it sets dimension_eff, scaled and
// the range they use. The order inside matters too: the test on the unit comes before any GL call
// or scrolling, so a node of another unit disturbs neither.
bool c_map::apply_update()
{
    dimension_eff = !GOL::texture_allow ? 0 : (feedback_active ? 2 : tex_use);
    // No current unit record counts as unit 0 here, and the rest of the update goes on.
    if (GOL::texture_unit_cur != nullptr && GOL::texture_unit_cur->unit != 0)
        return false;
    const bool gl = gl_ready();
    if (gl) {
        static const FLOAT32 border[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        // The grey border shows where the wrap option is GL_CLAMP_TO_BORDER. It is a property of
        // the texture, so it goes to whichever one is bound to GL_TEXTURE_2D at this moment.
        qgl::glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
        const GLint env = static_cast<GLint>(env_enum(tex_env_mode));
        // The environment mode belongs to the texture unit in GL, so its shadow is kept in the
        // unit's record and the call is sent only on a change.
        if (GOL::texture_unit_cur && GOL::texture_unit_cur->env_mode != env) {
            qgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, env);
            GOL::texture_unit_cur->env_mode = env;
        }
    }
    // The feedback texture serves the pass that grabbed it and the one
    // after (a later pass, another eye or cell, has no grab of its own);
    // asking for it marks it used in this pass.
    feedback_active = texture_feedback && GOL::feedback_allow && feedback_pass_count <= 1;
    // This mark does not depend on feedback_active: it is raised even when the last grab is too
    // old to be shown.
    if (texture_feedback && GOL::feedback_allow)
        feedback_used = true;
    if (gl && tex_env_do) {
        // The fourth value, grey, scales the three colours but not alpha: red 0.8 with grey 0.5
        // sends 0.4. blend_color is combined in the same way below.
        const FLOAT32 c[4] = {tex_env_color[3] * tex_env_color[0], tex_env_color[3] * tex_env_color[1],
                              tex_env_color[3] * tex_env_color[2], tex_env_color[4]};
        qgl::glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
    }
    // Runs even without GL, and also when time may not advance: the range must still follow edits
    // to the origin, size and factor.
    scroll_and_range(clock_time, clock_reset_time, traxs_update_allowed);
    // Called to refresh the uv_src link for later readers; the returned pointer is not needed
    // here.
    uv_source();
    if (gl) {
        GOL::state_cache_rec& s = GOL::state_cache;
        // Blending governs the whole group: when it is off, the alpha test and polygon smoothing
        // are switched off too, whatever their own parameters say.
        if (blend) {
            // Option 1 is GL_ALWAYS, which lets every fragment through, so the test is switched
            // off instead of being run for nothing.
            if (alpha_test == 1) {
                set_cap(GL_ALPHA_TEST, s.alpha_test, false);
            } else if (GOL::alpha_test_allow) {
                set_cap(GL_ALPHA_TEST, s.alpha_test, true);
                qgl::glAlphaFunc(alpha_test_enum(alpha_test), alpha_threshold);
            }
            set_cap(GL_BLEND, s.blend, true);
            qgl::glBlendColor(blend_color[3] * blend_color[0], blend_color[3] * blend_color[1],
                              blend_color[3] * blend_color[2], blend_color[4]);
            if (polygon_smooth) {
                if (GOL::polygon_smooth_allow)
                    set_cap(GL_POLYGON_SMOOTH, s.polygon_smooth, true);
                // Smoothed polygon edges carry their coverage in alpha, and this pair is the one
                // GL expects for accumulating it. It replaces the node's own factors while
                // smoothing is on; the equation is still the node's.
                GOL::set_blend_func(GL_SRC_ALPHA_SATURATE, GL_ONE);
                qgl::glBlendEquation(blend_equation_enum(blend_equation));
            } else {
                set_cap(GL_POLYGON_SMOOTH, s.polygon_smooth, false);
                if (blend_separate) {
                    qgl::glBlendEquationSeparate(blend_equation_enum(blend_equation),
                                                 blend_equation_enum(blend_alpha_equation));
                    qgl::glBlendFuncSeparate(blend_factor_enum(blend_src), blend_factor_enum(blend_dst),
                                             blend_factor_enum(blend_alpha_src), blend_factor_enum(blend_alpha_dst));
                    // The separate pair is not the pair the shadow knows.
                    GOL::forget_blend_func();
                } else {
                    qgl::glBlendEquation(blend_equation_enum(blend_equation));
                    GOL::set_blend_func(blend_factor_enum(blend_src), blend_factor_enum(blend_dst));
                }
            }
        } else {
            set_cap(GL_ALPHA_TEST, s.alpha_test, false);
            set_cap(GL_BLEND, s.blend, false);
            set_cap(GL_POLYGON_SMOOTH, s.polygon_smooth, false);
        }
    }
    // True lets the caller make this node the current one.
    return true;
}

// ---------------------------------------------------------------- draw

namespace {

// Loads the identity into the texture matrix, then the node's rotation
// about the centre of its range; says whether the matrix is left changed.
void texture_matrix(const c_map& m)
{
    GOL::set_matrix_mode_texture();
    qgl::glLoadIdentity();
    // matrix_texture is the program's own copy of the GL matrix and must change with it. Indices
    // 0, 5, 10 and 15, those divisible by 5, are the diagonal.
    for (INT32 i = 0; i < 16; i++)
        GOL::matrix_texture[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    if (m.tex_rot && (m.tex_rot_u != 0 || m.tex_rot_v != 0 || m.tex_rot_axe != 0)) {
        FLOAT32 c[3];
        for (INT32 i = 0; i < 3; i++)
            c[i] = (m.range_start[i] + m.range_end[i]) * 0.5f;
        // GL applies the last factor first: a coordinate is moved by -c, rotated about the u, v
        // and w axes in that order, then moved back by c. Without the two moves the image would
        // turn about the texture's corner instead of the window's centre.
        GOL::translatef(c[0], c[1], c[2]);
        if (m.tex_rot_axe != 0)
            GOL::rotatef(-360.0f * m.tex_rot_axe, 0, 0, 1);
        if (m.tex_rot_v != 0)
            GOL::rotatef(-360.0f * m.tex_rot_v, 0, 1, 0);
        if (m.tex_rot_u != 0)
            GOL::rotatef(-360.0f * m.tex_rot_u, 1, 0, 0);
        GOL::translatef(-c[0], -c[1], -c[2]);
        texture_matrix_changed = true;
    } else {
        // A plain identity: nothing to load back.
        texture_matrix_changed = false;
    }
    GOL::set_matrix_mode_modelview();
}

// Builds a column-major view matrix from eye e to target t. With e = (0, 0, 5) and t = (0, 0, 0),
// f is (0, 0, -1), s is (1, 0, 0), u is (0, 1, 0), and the target lands at z = -5 in the view.
void look_at(FLOAT32 out[16], const FLOAT32* e, const FLOAT32* t)
{
    FLOAT32 f[3] = {t[0] - e[0], t[1] - e[1], t[2] - e[2]};
    auto norm = [](FLOAT32* v) {
        const FLOAT32 l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // A vector of length 0 is left as it is, which avoids a division by zero when the eye and
        // target coincide.
        if (l > 0)
            for (INT32 i = 0; i < 3; i++)
                v[i] /= l;
    };
    norm(f);
    // When the line of sight is vertical, Y is parallel to it and the cross product would vanish,
    // so Z serves as the up direction.
    const bool same_xz = e[0] == t[0] && e[2] == t[2];
    const FLOAT32 up[3] = {0, same_xz ? 0.0f : 1.0f, same_xz ? 1.0f : 0.0f};
    FLOAT32 s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
    norm(s);
    const FLOAT32 u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    const FLOAT32 m[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0,
                           -(s[0] * e[0] + s[1] * e[1] + s[2] * e[2]),
                           -(u[0] * e[0] + u[1] * e[1] + u[2] * e[2]),
                           f[0] * e[0] + f[1] * e[1] + f[2] * e[2], 1};
    for (INT32 i = 0; i < 16; i++)
        out[i] = m[i];
}

}  // namespace

void c_map::draw()
{
    if (!gl_ready() || GOL::texture_unit_cur == nullptr)
        return;
    GOL::texture_unit_state& unit = *GOL::texture_unit_cur;
    // unit.enabled holds a dimension from 0 to 3, not a flag. Comparing it avoids repeating the
    // switches when successive nodes use the same dimension.
    if (dimension_eff != unit.enabled && GOL::texture_allow) {
        if (!GOL::is_core_profile() && GOL::texture_unit_dim_set) {
            // The old target is disabled first because fixed-function GL samples the enabled
            // target of highest dimension: a 3D target left on would hide a 2D one.
            if (const GLenum old = target_of(unit.enabled))
                qgl::glDisable(old);
            if (const GLenum now = target_of(dimension_eff))
                qgl::glEnable(now);
        }
        unit.enabled = dimension_eff;
    }
    // The drawing code supplies the coordinates here, so the generators must be off, or they would
    // replace what it sends. Only the optional rotation goes through the texture matrix.
    if (tex_implicit) {
        texture_matrix(*this);
        set_gen(GL_TEXTURE_GEN_S, unit.gen_s, false);
        set_gen(GL_TEXTURE_GEN_T, unit.gen_t, false);
        set_gen(GL_TEXTURE_GEN_R, unit.gen_r, false);
        return;
    }
    auto gen_all = [&](bool s, bool t, bool r) {
        set_gen(GL_TEXTURE_GEN_S, unit.gen_s, s);
        set_gen(GL_TEXTURE_GEN_T, unit.gen_t, t);
        set_gen(GL_TEXTURE_GEN_R, unit.gen_r, r);
    };
    switch (tex_mode) {
    case 0:
    case 1: {
        texture_matrix(*this);
        FLOAT32 S[4] = {}, T[4] = {}, R[4] = {};
        // Clamped because it indexes the table below and the plane arrays.
        const INT32 a = tex_axe < 0 ? 0 : (tex_axe > 2 ? 2 : tex_axe);
        // For each projection axis, the object axes that give u and v: axis 1 takes u from z and v
        // from x. The flip exchanges the two.
        static const INT32 others[3][2] = {{2, 1}, {2, 0}, {0, 1}};
        INT32 first = others[a][0], second = others[a][1];
        if (tex_flip_uv)
            std::swap(first, second);
        if (dimension_eff == 1) {
            // A 1D texture runs along the chosen axis itself; the T and R planes keep only their
            // constant terms.
            S[a] = scaled[0];
        } else {
            const FLOAT32 c = a == 0 ? -scaled[0] : scaled[0];
            // Adding a quarter turn to the sine gives the cosine, so the plane is tilted towards
            // the projection axis. At rotation 0 the whole weight is on S[first]; at 0.25 it has
            // moved to S[a].
            S[first] = c * sin_turn(tex_rot_u + 0.25);
            S[a] = c * sin_turn(tex_rot_u);
            T[second] = scaled[1] * sin_turn(tex_rot_v + 0.25);
            T[a] = scaled[1] * sin_turn(tex_rot_v);
            R[a] = scaled[2];
        }
        // The fourth plane coefficient is a constant. With no offset or origin, the 0.5 puts the
        // object's origin in the middle of the texture. The flip has to swap these constants as
        // well as the axes.
        FLOAT32 ku = offset[0] - tex_ori[0] + 0.5f, kv = offset[1] - tex_ori[1] + 0.5f;
        if (tex_flip_uv)
            std::swap(ku, kv);
        S[3] = ku;
        T[3] = kv;
        R[3] = offset[2] - tex_ori[2] + 0.5f;
        if (tex_mode == 0) {
            gen_all(true, true, true);
            for (GLenum c : {GL_S, GL_T, GL_R})
                qgl::glTexGeni(c, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
            qgl::glTexGenfv(GL_S, GL_OBJECT_PLANE, S);
            qgl::glTexGenfv(GL_T, GL_OBJECT_PLANE, T);
            // With no current camera nothing is sent, and the generators stay as the previous node
            // left them.
            qgl::glTexGenfv(GL_R, GL_OBJECT_PLANE, R);
        } else if (c_quorvelcam* cam = c_quorvelcam::cur) {
            // Eye planes are taken in the camera's frame.
            cam->push_camera_frame();
            S[first] = scaled[0];
            gen_all(true, true, true);
            for (GLenum c : {GL_S, GL_T, GL_R})
                qgl::glTexGeni(c, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            qgl::glTexGenfv(GL_S, GL_EYE_PLANE, S);
            qgl::glTexGenfv(GL_T, GL_EYE_PLANE, T);
            qgl::glTexGenfv(GL_R, GL_EYE_PLANE, R);
            GOL::pop_matrix_gl();
        }
        break;
    }
    case 2:
    case 3: {
        texture_matrix(*this);
        // Only S and T get a mode here, so the R generator is passed its present state and stays
        // as it is.
        gen_all(true, true, unit.gen_r != 0);
        const GLint mode = tex_mode == 2 ? GL_SPHERE_MAP : GL_REFLECTION_MAP;
        qgl::glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
        qgl::glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
        break;
    }
    case 4:
        texture_matrix(*this);
        gen_all(true, true, true);
        for (GLenum c : {GL_S, GL_T, GL_R})
            qgl::glTexGeni(c, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
        break;
    case 5:
    case 6: {
        // The cast gives null both when no camera is found and when the object is of another
        // class. The matrix then comes from lookat or the three rotations.
        c_quorvelcam* cam = dynamic_cast<c_quorvelcam*>(projector_camera());
        // The current camera's matrices as they stand; another camera
        // computes its own.
        const FLOAT32* cam_view = nullptr;
        const FLOAT32* cam_proj = nullptr;
        FLOAT32 other_view[16], other_proj[16];
        // The current camera's matrices are read in place, which saves computing them again.
        if (cam != nullptr && cam == c_quorvelcam::cur) {
            cam_view = cam->block.view;
            cam_proj = cam->block.proj;
        } else if (cam != nullptr) {
            // The projection is requested only for mode 5. In mode 6 other_proj stays unfilled,
            // which is harmless because cam_proj is read only in mode 5.
            cam->compute_view_and_projection(other_view, tex_mode == 5 ? other_proj : nullptr);
            cam_view = other_view;
            cam_proj = other_proj;
        }
        gen_all(true, true, true);
        // Identity planes pass the object position through as the texture coordinate, leaving the
        // whole projection to the texture matrix built below.
        static const FLOAT32 ps[4] = {1, 0, 0, 0}, pt[4] = {0, 1, 0, 0}, pr[4] = {0, 0, 1, 0};
        for (GLenum c : {GL_S, GL_T, GL_R})
            qgl::glTexGeni(c, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        qgl::glTexGenfv(GL_S, GL_OBJECT_PLANE, ps);
        qgl::glTexGenfv(GL_T, GL_OBJECT_PLANE, pt);
        qgl::glTexGenfv(GL_R, GL_OBJECT_PLANE, pr);
        texture_matrix(*this);
        GOL::set_matrix_mode_texture();
        // These two steps act last on a coordinate and take the projected range -1 to 1 into
        // texture space: with scaled 1 and origin 0, -1 gives 0 and 1 gives 1. They must therefore
        // be multiplied in before the camera matrices.
        GOL::translatef(0.5f + tex_ori[0], 0.5f + tex_ori[1], 0.5f + tex_ori[2]);
        GOL::scalef(0.5f * scaled[0], 0.5f * scaled[1], 0.5f * scaled[2]);
        if (cam) {
            if (tex_mode == 5) {
                qgl::glMultMatrixf(cam_proj);
                // glMultMatrixf goes straight to GL, so the program's copy has to be multiplied by
                // the same matrix, on the same side. The view matrix and lookat follow the same
                // pairing.
                GOL::matrix_mult_right(GOL::matrix_texture, cam_proj);
            }
            qgl::glMultMatrixf(cam_view);
            GOL::matrix_mult_right(GOL::matrix_texture, cam_view);
        } else if (lookat) {
            // Eye and target both left at zero give no direction to look in, so no view is
            // applied.
            if (eye[0] != 0 || eye[1] != 0 || eye[2] != 0 || target[0] != 0 || target[1] != 0 || target[2] != 0) {
                FLOAT32 m[16];
                look_at(m, eye, target);
                qgl::glMultMatrixf(m);
                GOL::matrix_mult_right(GOL::matrix_texture, m);
            }
        } else {
            // Turns again, but with a positive sign, unlike texture_matrix: 0.25 is +90 degrees.
            if (rot[2] != 0)
                GOL::rotatef(360.0f * rot[2], 0, 0, 1);
            if (rot[1] != 0)
                GOL::rotatef(360.0f * rot[1], 0, 1, 0);
            if (rot[0] != 0)
                GOL::rotatef(360.0f * rot[0], 1, 0, 0);
        }
        // texture_matrix may just have cleared the mark because there was no rotation. Without
        // raising it again, reset_texture_matrix would return early and leave this projection in
        // force for later drawing.
        texture_matrix_changed = true;
        GOL::set_matrix_mode_modelview();
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------- texture parameters

namespace {

// Acts on the texture bound to the target, so the caller binds it first. wraps is the number of
// directions the target has, taken in the order S, T, R.
void tex_params(const c_map& m, GLenum target, INT32 wraps)
{
    if (!gl_ready())
        return;
    static const GLenum wrap_names[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    for (INT32 i = 0; i < wraps; i++)
        qgl::glTexParameteri(target, wrap_names[i], static_cast<GLint>(c_map::wrap_enum(m.tex_wrap[i])));
    if (GOL::texture_lod) {
        qgl::glTexParameterf(target, GL_TEXTURE_MIN_LOD, m.lod_min);
        qgl::glTexParameterf(target, GL_TEXTURE_MAX_LOD, m.lod_max);
    }
    // Unless forced, the texture keeps the filters it already has.
    if (m.tex_force_min_mag) {
        qgl::glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                             static_cast<GLint>(c_map::filter_enum(m.tex_2d_minification)));
        qgl::glTexParameteri(target, GL_TEXTURE_MAG_FILTER,
                             static_cast<GLint>(c_map::filter_enum(m.tex_2d_magnification)));
    }
}

}  // namespace

void c_map::apply_tex_params_1d() { tex_params(*this, GL_TEXTURE_1D, 1); }
void c_map::apply_tex_params_2d() { tex_params(*this, GL_TEXTURE_2D, 2); }
void c_map::apply_tex_params_3d() { tex_params(*this, GL_TEXTURE_3D, 3); }

// ---------------------------------------------------------------- corners

void c_map::set_quad_corners(const FLOAT32* b)
{
    // A box is laid out as x0, y0, z0, x1, y1, z1; the quad ignores the two z values.
    set_quad_corners_from_rect(b[0], b[1], b[3], b[4]);
}

void c_map::set_quad_corners_from_rect(FLOAT32 x0, FLOAT32 y0, FLOAT32 x1, FLOAT32 y1)
{
    // Corner order without the flip is (x0, y1), (x0, y0), (x1, y1), (x1, y0). The flip gives the
    // same four pairs to other corners, keeping x first in each, whereas set_corners_from_quad
    // swaps the values inside a pair.
    const FLOAT32 off[8] = {x0, y1, x0, y0, x1, y1, x1, y0};
    const FLOAT32 on[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    for (INT32 i = 0; i < 8; i++)
        quad_corners[i] = tex_flip_uv ? on[i] : off[i];
    quad_rebuild = false;
}

void c_map::set_corners_from_quad(const FLOAT32 k[8])
{
    // Corner c reads pair from[c]: corner 0 takes k[2] and k[3], the pair k1.
    static const INT32 from[4] = {1, 0, 3, 2};
    for (INT32 c = 0; c < 4; c++) {
        const FLOAT32 u = k[2 * from[c]], v = k[2 * from[c] + 1];
        quad_corners[2 * c] = tex_flip_uv ? v : u;
        quad_corners[2 * c + 1] = tex_flip_uv ? u : v;
    }
    quad_rebuild = false;
}

void c_map::set_box_corners(const FLOAT32* b)
{
    FLOAT32 X0 = b[0], Y0 = b[1], X1 = b[3], Y1 = b[4];
    // The flip exchanges the u and v bounds, low with low and high with high; the w bounds are not
    // affected.
    if (tex_flip_uv) {
        std::swap(X0, Y0);
        std::swap(X1, Y1);
    }
    const FLOAT32 z0 = b[2], z1 = b[5];
    // The four corners at X1 come first, then the four at X0, both groups running through (Y1,
    // z1), (Y1, z0), (Y0, z0), (Y0, z1). The drawing code relies on this order.
    const FLOAT32 c[24] = {X1, Y1, z1, X1, Y1, z0, X1, Y0, z0, X1, Y0, z1,
                           X0, Y1, z1, X0, Y1, z0, X0, Y0, z0, X0, Y0, z1};
    for (INT32 i = 0; i < 24; i++)
        box_corners[i] = c[i];
    box_rebuild = false;
}

// The full texture, as set_quad_corners_from_rect gives it for (0, 0) - (1, 1). The box corners
// and their flag are left alone.
void c_map::reset_corners()
{
    const FLOAT32 on[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const FLOAT32 off[8] = {0, 1, 0, 0, 1, 1, 1, 0};
    for (INT32 i = 0; i < 8; i++)
        quad_corners[i] = tex_flip_uv ? on[i] : off[i];
    quad_rebuild = false;
}

// Rebuilds only when first read after an update, so nodes whose corners nobody reads cost nothing.
// The pointer is to the node's own array, whose contents change at the next rebuild or setter
// call.
const FLOAT32* c_map::quad_corners_cur()
{
    if (quad_rebuild) {
        const FLOAT32 b[6] = {range_start[0], range_start[1], range_start[2],
                              range_end[0],   range_end[1],   range_end[2]};
        set_quad_corners(b);
    }
    return quad_corners;
}

const FLOAT32* c_map::box_corners_cur()
{
    if (box_rebuild) {
        const FLOAT32 b[6] = {range_start[0], range_start[1], range_start[2],
                              range_end[0],   range_end[1],   range_end[2]};
        set_box_corners(b);
    }
    return box_corners;
}

// ---------------------------------------------------------------- toggles

void c_map::set_blend(bool on)
{
    blend = on;
    report_blend();
}

void c_map::toggle_blend()
{
    set_blend(!blend);
}

void c_map::report_blend() const
{
    if (report)
        print_switch_bool("Blend", blend);
}

void c_map::set_tex_implicit(bool on)
{
    tex_implicit = on;
    report_tex_implicit();
}

void c_map::toggle_tex_implicit()
{
    set_tex_implicit(!tex_implicit);
}

void c_map::report_tex_implicit() const
{
    if (report)
        print_switch_bool("Texture implicit", tex_implicit);
}

void c_map::set_texture_feedback(bool on)
{
    texture_feedback = on;
    print_switch_bool("Feedback Texture", texture_feedback);
}

void c_map::toggle_texture_feedback()
{
    set_texture_feedback(!texture_feedback);
}

void c_map::set_tex_use(INT32 n)
{
    // Wraps in both directions, so stepping past either end goes round: 4 gives 0, and -1 gives 3.
    // The added 4 is needed because % keeps the sign of a negative n.
    tex_use = ((n % 4) + 4) % 4;
    report_tex_use();
}

void c_map::report_tex_use() const
{
    static const char* const names[] = {"NO", "1D", "2D", "3D"};
    // tex_use is a public field that can be written without set_tex_use, so the range is checked
    // before it indexes the names.
    if (report && tex_use >= 0 && tex_use < 4)
        print_switch("Texture", "%s", names[tex_use]);
}

// Leaves the w origin as it is. While tex_by_side is on, the next scroll_and_range replaces these
// values with those from the sides.
void c_map::set_tex_ori(FLOAT32 u, FLOAT32 v)
{
    tex_ori[0] = u;
    tex_ori[1] = v;
}

void c_map::set_tex_uv(FLOAT32 u, FLOAT32 v)
{
    tex_size[0] = u;
    tex_size[1] = v;
}

void c_map::reset_tex_ori()
{
    for (FLOAT32& o : tex_ori)
        o = 0;
}

void c_map::reset_tex_extent()
{
    for (FLOAT32& s : tex_size)
        s = 1;
}

void c_map::reset_texture_matrix()
{
    // The mark is shared by all mapping nodes, so this works whichever one changed the matrix, and
    // costs nothing when none did.
    if (!texture_matrix_changed)
        return;
    GOL::set_matrix_mode_texture();
    qgl::glLoadIdentity();
    for (INT32 i = 0; i < 16; i++)
        GOL::matrix_texture[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    GOL::set_matrix_mode_modelview();
    texture_matrix_changed = false;
}
