// The lights in GL (the GL half of lights.h): a light's fixed-function
// programming and its storage-buffer record, the group's light model and
// placement, the light switch's enables and buffer uploads.
// View thread only, with the GL context current.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/clock.h"
#include "base/print.h"
#include "draw/sin_table.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gol_record.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_start.h"
#include "render/lights.h"
#include "render/lights_state.h"
#include "render/render_state_helpers.h"

namespace {

// Turns light parameters into fixed-function GL state and into packed records for three shader
// storage buffers. The order matters: c_lights::update makes its group current, clears the current
// switch and lets the active lights compute their effective colours; c_lights_switch::update then
// enables lights and copies those colours into the records, so it has to come after. Positions go
// to GL separately through place_lights, because GL transforms a light position by the modelview
// matrix in force at the call.
constexpr UINT32 DIRECTIONAL_SIZE = 144;
constexpr UINT32 POINT_SIZE = 32;
constexpr UINT32 SPOT_SIZE = 176;
// These numbers must match the bindings that the shaders declare for their light blocks.
constexpr UINT32 BINDING_NB = 10, BINDING_DIRECTIONAL = 13, BINDING_POINT = 14, BINDING_SPOT = 15;

// Fractional part, in 0..1 also for negative values.
double frac_turn(double u)
{
    // trunc rounds toward zero, so -0.25 leaves -0.25 here and the correction below makes it 0.75.
    double f = u - std::trunc(u);
    if (f < 0)
        f += 1;
    return f;
}

FLOAT32 sin_frac(double u)
{
    return sin_turn(frac_turn(u));
}

void put(UINT8* dst, UINT32 offset, const void* src, UINT32 n)
{
    std::memcpy(dst + offset, src, n);
}
void put_f(UINT8* dst, UINT32 offset, FLOAT32 v)
{
    put(dst, offset, &v, 4);
}
void put_i(UINT8* dst, UINT32 offset, INT32 v)
{
    put(dst, offset, &v, 4);
}

// v normalised into out; zero for a zero vector.
void normalised(const FLOAT32* v, FLOAT32 scale, FLOAT32* out)
{
    // With scale -1 the result points the other way: (0, 3, 4) has length 5 and gives (0, -0.6,
    // -0.8). The length test in the loop avoids dividing zero by zero.
    const FLOAT32 len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (INT32 k = 0; k < 3; k++)
        out[k] = len > 0 ? scale * v[k] / len : 0.f;
}

FLOAT32 inverse_size(UINT32 size)
{
    // A size of 256 gives 0.00390625. Zero gives the largest finite float, so no infinity reaches
    // the shader.
    return size == 0 ? FLT_MAX : 1.f / static_cast<FLOAT32>(size);
}

void mat_mul_vec4(const FLOAT32* m, const FLOAT32* v, FLOAT32* out)
{
    // The matrix is column-major, with its translation in m[12] to m[14]. That part is multiplied
    // by v[3], so a vector with 0 there is turned but not moved.
    for (INT32 r = 0; r < 4; r++)
        out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
}

c_lights* current_group()
{
    return c_lights::cur();
}

// The shadow and intensity-map block shared by the directional record (at
// 92) and the spot record (at 124).
void write_shadow_block(const c_light& l, UINT8* dst, UINT32 at)
{
    // The flag is written as a whole 32-bit integer, since a C++ bool would fill only one byte of
    // the field. The block spans 52 bytes: 92 + 52 is the directional size of 144, and 124 + 52 is
    // the spot size of 176.
    put_i(dst, at, l.shadow_active ? 1 : 0);
    put_f(dst, at + 4, inverse_size(l.shadow_size_x));
    put_f(dst, at + 8, inverse_size(l.shadow_size_y));
    put_f(dst, at + 12, l.shadow_filter_width);
    put_f(dst, at + 16, l.shadow_bias);
    put_i(dst, at + 20, l.intensity_map_active ? 1 : 0);
    put_i(dst, at + 24, l.intensity_map_mode);
    put_f(dst, at + 28, l.intensity_map_factor);
    // The four bytes at offset 32 are skipped. The pair then starts at 128 or 160, multiples of 8
    // as a GLSL vec2 requires; without the gap it would start at 124 or 156.
    put(dst, at + 36, l.intensity_map_scale, 8);
    put(dst, at + 44, l.intensity_map_offset, 8);
}

}  // namespace

// ---------------------------------------------------------------- c_light

void c_light::set_index(INT32 i)
{
    index = i;
    // GL numbers its lights consecutively from GL_LIGHT0. The index isn't checked here; the group
    // passes 0 to 7.
    gl_light = GL_LIGHT0 + static_cast<UINT32>(i);
}

void c_light::update()
{
    c_lights* g = current_group();
    FLOAT32 a = intensity * (g ? g->intensity_factor : 1.f);
    if (g && g->psy == 1) {
        // Each light is shifted by its index times the offset: 0.125 spreads eight lights evenly
        // over one turn, and 0 makes them pulse together.
        const double f = frac_turn(index * static_cast<double>(g->psy_phase_offset) + g->psy_phase);
        // The factor swings between -0.125 and 0.875, so around the bottom of the wave the colour
        // goes slightly negative.
        a *= 0.5f * sin_turn(f) + 0.375f;
    }
    const struct {
        const FLOAT32* src;
        FLOAT32* eff;
        GLenum name;
    } colours[] = {{ambient, ambient_eff, GL_AMBIENT}, {diffuse, diffuse_eff, GL_DIFFUSE},
                   {specular, specular_eff, GL_SPECULAR}};
    for (const auto& c : colours) {
        // The fourth value, grey, scales the three colours: with a at 1, red 0.8 and grey 0.5 give
        // 0.4. Alpha is copied unscaled. The result stays in the light, because the record writers
        // read diffuse_eff later.
        for (INT32 k = 0; k < 3; k++)
            c.eff[k] = a * c.src[3] * c.src[k];
        c.eff[3] = c.src[4];
        qgl::glLightfv(gl_light, c.name, c.eff);
    }
    // At 180 GL applies no cone at all, so the exponent needn't be set for a light that stays at
    // this value.
    FLOAT32 cutoff = 180;
    // This is the same condition under which place_lights uses the animated position. Whatever its
    // type, the light then becomes a spot half a sphere wide.
    if (g && g->psy == 2 && g->stop != 0) {
        qgl::glLightf(gl_light, GL_SPOT_EXPONENT, 80);
        cutoff = 90;
    } else if (type == LIGHT_TYPE_SPOT) {
        // The parameter runs from 0 to 1 and GL accepts 0 to 128, so 0.25 becomes 32. The clamp
        // keeps a value outside that range from being refused by GL. The spot record keeps the
        // unscaled number.
        qgl::glLightf(gl_light, GL_SPOT_EXPONENT, 128.f * std::clamp(spot_exponent, 0.f, 1.f));
        cutoff = spot_cutoff;
    }
    qgl::glLightf(gl_light, GL_SPOT_CUTOFF, cutoff);
    // GL divides the light by constant + linear * d + quadratic * d * d, so 1, 0, 0 means no
    // fading with distance.
    FLOAT32 att[3] = {1, 0, 0};
    if (g && g->flag_atte) {
        switch (attenuation_type) {
        case 1:
            att[0] = attenuation_constant;
            att[1] = attenuation_linear;
            att[2] = attenuation_quadratic;
            break;
        case 2:
            att[0] = attenuation_constant;
            break;
        // The constant stays at 1 here and in the next case, so the divisor can't start from zero:
        // a linear factor of 0.5 at distance 2 gives 1 / (1 + 1), half the light.
        case 3:
            att[1] = attenuation_linear;
            break;
        case 4:
            att[2] = attenuation_quadratic;
            break;
        default:
            break;
        }
    }
    qgl::glLightf(gl_light, GL_CONSTANT_ATTENUATION, att[0]);
    qgl::glLightf(gl_light, GL_LINEAR_ATTENUATION, att[1]);
    qgl::glLightf(gl_light, GL_QUADRATIC_ATTENUATION, att[2]);
}

void c_light::draw_preview()
{
    // Grey times colour, opaque, through the colour shadow (glColor3fv only
    // on a change); one unit square each, side by side.
    const FLOAT32* parts[3] = {ambient, diffuse, specular};
    for (INT32 k = 0; k < 3; k++) {
        GOL::set_color_rgb(parts[k][3] * parts[k][0], parts[k][3] * parts[k][1], parts[k][3] * parts[k][2]);
        const FLOAT32 x0 = static_cast<FLOAT32>(k);
        const FLOAT32 x1 = x0 + 1;
        render_quad_strip({x0, 0, x0, 1, x1, 0, x1, 1});
    }
}

void c_light::write_directional(UINT8* dst) const
{
    put(dst, 0, light_matrix, 64);
    FLOAT32 dir[3];
    // For a sun the position is the direction toward the light, so it is negated to give the
    // direction in which light travels: (0, 2, 0) becomes (0, -1, 0).
    normalised(position, -1.f, dir);
    put(dst, 64, dir, 12);
    // A GLSL vec3 starts on a multiple of 16 and fills 12 bytes; gamma uses the 4 left over.
    put_f(dst, 76, gamma);
    put(dst, 80, diffuse_eff, 12);
    write_shadow_block(*this, dst, 92);
}

void c_light::write_point(UINT8* dst) const
{
    put(dst, 0, position, 12);
    put_f(dst, 12, radius);
    put(dst, 16, diffuse_eff, 12);
    put_f(dst, 28, gamma);
}

void c_light::write_spot(UINT8* dst) const
{
    put(dst, 0, light_matrix, 64);
    put(dst, 64, position, 12);
    FLOAT32 dir[3];
    normalised(spot_direction, 1.f, dir);
    // The direction starts at 80, not at 76 where the position ends, and the colour below at 112,
    // not 104, to keep each vec3 on a multiple of 16. The gaps aren't written.
    put(dst, 80, dir, 12);
    put_f(dst, 92, gamma);
    put_f(dst, 96, spot_exponent);
    put_f(dst, 100, spot_cutoff);
    put(dst, 112, diffuse_eff, 12);
    write_shadow_block(*this, dst, 124);
}

UINT32 c_light::set_light_for_ssbo(void* dst)
{
    if (dst == nullptr) {
        ::print_error("%s() can't deal with a Null dst", "c_light::set_light_for_ssbo");
        // A zero tells fill_buffer that no record was written, so the light isn't counted.
        return 0;
    }
    UINT8* d = static_cast<UINT8*>(dst);
    switch (type) {
    case LIGHT_TYPE_SUN:
        write_directional(d);
        return DIRECTIONAL_SIZE;
    case LIGHT_TYPE_BULB:
        write_point(d);
        return POINT_SIZE;
    case LIGHT_TYPE_SPOT:
        write_spot(d);
        return SPOT_SIZE;
    default:
        print_error("Unhandled light type %d.", type);
        return 0;
    }
}

void c_light::set_position(const FLOAT32* m)
{
    // In GL a w of 0 makes the position a direction, for a light infinitely far away, and 1 makes
    // it a point. With 0 the translation of m has no effect either.
    position_w = type == LIGHT_TYPE_SUN ? 0.f : 1.f;
    FLOAT32 p[4] = {position[0], position[1], position[2], position_w};
    FLOAT32 d[4] = {spot_direction[0], spot_direction[1], spot_direction[2], 0};
    if (camera_lock && m) {
        FLOAT32 t[4];
        mat_mul_vec4(m, p, t);
        std::memcpy(p, t, sizeof p);
        mat_mul_vec4(m, d, t);
        std::memcpy(d, t, sizeof d);
    }
    qgl::glLightfv(gl_light, GL_POSITION, p);
    // GL reads three values for a spot direction; the fourth is there only for the matrix product
    // above.
    if (type == LIGHT_TYPE_SPOT)
        qgl::glLightfv(gl_light, GL_SPOT_DIRECTION, d);
}

void c_light::set_psy_position()
{
    // The program clock, so that the animation follows its time factor, steps
    // and resets as the mapping node's scrolling does.
    const double t = static_cast<FLOAT32>(clock_time);
    const double i = index;
    // Time runs (1 + i) times as fast for light i, which pulls the lights apart. At clock 0 s is 0
    // and a light of whatever index stands at (4, 12, 0): the added quarter turn starts x and y at
    // the top of their waves. The height stays between 4 and 12.
    const double s = static_cast<FLOAT32>((t + t * i) * 0.002);
    const FLOAT32 p[4] = {4 * sin_frac(s * (8 - i) + 0.25),
                          4 * sin_frac(s * (sin_frac(i * 0.1 + 0.25) + 2) + 0.25) + 8,
                          4 * sin_frac(s * i + s), 1};
    const FLOAT32 d[4] = {0, -1, 0, 0};
    qgl::glLightfv(gl_light, GL_POSITION, p);
    qgl::glLightfv(gl_light, GL_SPOT_DIRECTION, d);
}

void c_light::set_view(const FLOAT32* matrix, const FLOAT32* pos, const FLOAT32* dir)
{
    // A null argument leaves the matching field as it is.
    if (matrix)
        std::memcpy(light_matrix, matrix, sizeof light_matrix);
    // Only a spot takes over the view's position and direction. These are the light's own
    // parameters, so the values given here replace the edited ones.
    if (type != LIGHT_TYPE_SPOT)
        return;
    if (pos)
        std::memcpy(position, pos, sizeof position);
    if (dir)
        std::memcpy(spot_direction, dir, sizeof spot_direction);
}

c_light* lights_get_light(INT32 i)
{
    c_lights* g = c_lights::cur();
    // The result can also be null for a valid index, when that light couldn't be allocated.
    if (g == nullptr || i < 0 || i >= c_lights::LIGHT_NB)
        return nullptr;
    return g->lights[i];
}

// ---------------------------------------------------------------- c_lights

void c_lights::apply_light_model()
{
    qgl::glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, local_viewer ? 1 : 0);
    qgl::glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, two_side ? 1 : 0);
    const FLOAT32 amb[4] = {ambient_global[3] * ambient_global[0], ambient_global[3] * ambient_global[1],
                            ambient_global[3] * ambient_global[2], ambient_global[4]};
    qgl::glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
}

void c_lights::update()
{
    // This must come before the lights are updated, since c_light::update reads the intensity
    // factor and the psy settings through the current group.
    render_node_ptrs(render_node_kind::lights).current = this;
    render_node_ptrs(render_node_kind::lights_switch).current = nullptr;
    for (INT32 k = 0; k < LIGHT_NB; k++)
        if (lights[k])
            lights_type_set(k, lights[k]->type);
    apply_light_model();
    if (psy == 1) {
        const FLOAT32 now = static_cast<FLOAT32>(clock_time);
        const FLOAT32 d = now - psy_last_time;
        // The phase is summed step by step, so a new frequency changes the speed without a jump:
        // 0.5 seconds at frequency 2 add one turn. When the clock hasn't moved forward, the phase
        // starts again from 0.
        if (d > 0)
            psy_phase += d * psy_frequency;
        else
            psy_phase = 0;
        psy_last_time = now;
    }
    for (c_light* l : lights)
        if (l && l->_active)
            l->update();
}

void c_lights::place_lights(const FLOAT32* m)
{
    // Both ends are held inside the array whatever the parameters say. A start above stop places
    // nothing.
    for (INT32 i = std::max(start, 0); i <= stop && i < LIGHT_NB; i++) {
        c_light* l = lights[i];
        if (l == nullptr || !l->_active)
            continue;
        if (psy == 2 && stop != 0)
            l->set_psy_position();
        else
            l->set_position(m);
    }
}

void c_lights::psy_next()
{
    psy = (psy + 1) % 3;
    // The remainder keeps the sign of its left side, so a psy of -5 gives -1, which would index
    // before the names below.
    if (psy < 0)
        psy = 0;
    static const char* const states[] = {"OFF", "Color", "Position"};
    print_switch("Light Psy", "%s", states[psy]);
}

void c_lights::reset_ambient()
{
    ambient_global[0] = 0.4f;
    ambient_global[1] = 0.3f;
    ambient_global[2] = 0.1f;
    ambient_global[3] = 1;
    ambient_global[4] = 1;
}

// ---------------------------------------------------------------- c_lights_switch

c_lights* c_lights_switch::last_group_alive() const
{
    // The pointer is compared with the table's entry before it is dereferenced, so a deleted group
    // is never read.
    if (last_group == nullptr || obj_table_get(last_group_id & OBJ_INDEX_MASK) != last_group ||
        last_group->_id != last_group_id)
        return nullptr;
    return last_group;
}

namespace {

void make_buffers()
{
    lights_switch_buffers_rec& b = lights_switch_buffers;
    // Each buffer is tested on its own, so one that is still null is tried again at the next
    // update.
    if (b.light_nb == nullptr) {
        const INT32 zero[3] = {0, 0, 0};
        b.light_nb = gl::ubo::create(12, true, zero, "light_nb");
    }
    if (b.light_directional == nullptr)
        b.light_directional = gl::ssbo::init(8 * DIRECTIONAL_SIZE, true, nullptr, "light_directional");
    if (b.light_point == nullptr)
        b.light_point = gl::ssbo::init(8 * POINT_SIZE, true, nullptr, "light_point");
    if (b.light_spot == nullptr)
        b.light_spot = gl::ssbo::init(8 * SPOT_SIZE, true, nullptr, "light_spot");
}

// One storage buffer's pass: every switched-on active light of the type
// writes its record; gives the count.
INT32 fill_buffer(gl::ssbo* buffer, const c_lights_switch& sw, c_lights* g, INT32 type, UINT32 binding)
{
    // When the buffer can't be mapped the loop still runs, because the sun pass has GL enables to
    // set. Nothing is then written and the count stays 0.
    UINT8* dst = buffer ? static_cast<UINT8*>(buffer->map_write()) : nullptr;
    INT32 nb = 0;
    for (INT32 i = 0; i < c_lights::LIGHT_NB; i++) {
        c_light* l = g ? g->lights[i] : nullptr;
        const bool on = l && l->_active && sw.light_switch[i];
        if (type == LIGHT_TYPE_SUN) {
            // The first pass also sets the GL enables.
            UINT8& flag = GOL::state_cache.lights[i];
            // The cached flag limits GL calls to real changes. This runs before the type test
            // below, so the sun pass covers lights of other types too.
            if (on && !flag) {
                qgl::glEnable(GL_LIGHT0 + static_cast<UINT32>(i));
                flag = 1;
            } else if (!on && flag) {
                qgl::glDisable(GL_LIGHT0 + static_cast<UINT32>(i));
                flag = 0;
            }
        }
        if (!on || l->type != type)
            continue;
        // Records are packed by count, not by light number: if lights 1 and 4 are the suns, they
        // go to offsets 0 and 144. The shader can then read the first nb entries.
        const UINT32 n = l->set_light_for_ssbo(dst ? dst + nb * (type == LIGHT_TYPE_SUN    ? DIRECTIONAL_SIZE
                                                                 : type == LIGHT_TYPE_BULB ? POINT_SIZE
                                                                                           : SPOT_SIZE)
                                                   : nullptr);
        if (n)
            nb++;
    }
    if (buffer) {
        if (dst)
            buffer->unmap();
        // The binding is renewed even when mapping failed, so this point refers to this buffer
        // either way.
        qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, buffer->obj_id);
    }
    return nb;
}

}  // namespace

void c_lights_switch::update()
{
    c_lights* g = c_lights::cur();
    // The pointer and id are stored together for last_group_alive. Without a group, the passes
    // below disable the lights and give counts of zero.
    last_group = g;
    last_group_id = g ? g->_id : 0;
    make_buffers();
    lights_switch_buffers_rec& b = lights_switch_buffers;
    INT32 counts[3];
    // The order of the counts, directional, point, spot, is the layout of "light_nb" that the
    // shaders read.
    counts[0] = fill_buffer(b.light_directional, *this, g, LIGHT_TYPE_SUN, BINDING_DIRECTIONAL);
    counts[1] = fill_buffer(b.light_point, *this, g, LIGHT_TYPE_BULB, BINDING_POINT);
    counts[2] = fill_buffer(b.light_spot, *this, g, LIGHT_TYPE_SPOT, BINDING_SPOT);
    if (b.light_nb)
        b.light_nb->bind_and_write(BINDING_NB, counts, sizeof counts);
    render_node_ptrs(render_node_kind::lights_switch).current = this;
}

void c_lights_switch::flip(INT32 i)
{
    c_lights_switch* sw = ui();
    // An index out of range ends here too, with the same message.
    if (sw == nullptr || i < 0 || i >= c_lights::LIGHT_NB) {
        ::print_debug("%s() called with a null pointer, returning", "c_lights_switch::flip");
        return;
    }
    // Only the stored flag changes here; GL and the buffers follow at the switch's next update.
    sw->light_switch[i] = !sw->light_switch[i];
    sw->print_status();
}

void c_lights_switch::print_status() const
{
    // The group this switch last filled its buffers from is preferred, as its lights are the ones
    // the switches acted on.
    c_lights* g = last_group_alive();
    if (g == nullptr)
        g = c_lights::cur();
    if (g == nullptr)
        return;
    o_str index_line, light_line, switch_line;
    index_line.set("LIGHT :\t");
    light_line.set("Light\t");
    switch_line.set("Switch\t");
    for (INT32 i = std::max(g->start, 0); i <= g->stop && i < c_lights::LIGHT_NB; i++) {
        index_line.add_int(i);
        index_line.add("\t");
        light_line.add(g->lights[i] && g->lights[i]->_active ? "ON  " : "OFF ");
        switch_line.add(light_switch[i] ? "ON  " : "OFF ");
    }
    // Asked by a user's flip, the three lines are said at each flip.
    std::optional<print_unheld> asked;
    // The object lives until the method returns, so it covers the printing loop below.
    if (print_asked_now())
        asked.emplace();
    for (const o_str* line : {&index_line, &light_line, &switch_line})
        print_line_prefixed("# Switch ", "%s", line->c_str());
}

void c_lights_switch::build_caption(o_str& out) const
{
    // The text is cleared first because the loop only appends. The indices are single digits, so
    // they can be told apart without a separator.
    out.set("");
    for (INT32 i = 0; i < c_lights::LIGHT_NB; i++)
        if (light_switch[i])
            out.add_int(i);
}
