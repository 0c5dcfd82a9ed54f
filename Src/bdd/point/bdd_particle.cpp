// The particle module's work (c_bdd_particle in point_modules.h).
// Sections: shaping curves; point access; the step (clock, pool, count,
// creation pass, sort and feed); birth and the jitter table; motion and the
// living box; network records; drawing. View thread only.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/clock.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/geometry/bdd_null.h"
#include "bdd/img_bank.h"
#include "bdd/point/point_helpers.h"
#include "bdd/point/point_modules.h"
#include "draw/draw_context.h"
#include "draw/sin_table.h"
#include "gol/core/color_cache.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_record.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/texturing.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "math/noise.h"
#include "math/perpendicular.h"
#include "object/obj_ref.h"

namespace {

// Used as life_inv when a lifetime is zero. 1 / 0 would give infinity, and an age of 0 times
// infinity is not a number. With this finite value an age of 0 gives a life fraction of 0, and an
// ordinary positive age gives a huge product that the readers clamp to 1.
constexpr FLOAT32 FLOAT_BIG = 3.4028234663852886e+38f;

// The world component of the step's emission axe.
INT32 axe_of(INT32 emission_axe)
{
    // Out-of-range settings are clamped, so the result can index a three-float vector: -1 gives 0
    // and 7 gives 2. Code that needs a component index goes through here, not through the raw
    // emission_axe.
    return emission_axe < 0 ? 0 : (emission_axe > 2 ? 2 : emission_axe);
}

// Places (u, v, axe) on the world components.
void on_axes(FLOAT32* out, FLOAT32 u, FLOAT32 v, FLOAT32 axe, INT32 au, INT32 av, INT32 aa)
{
    // au, av and aa must be 0, 1 and 2 in some order. With a repeated index one component of out
    // would keep whatever it held before.
    out[au] = u;
    out[av] = v;
    out[aa] = axe;
}

// The envelope of the life and sort fades.
FLOAT32 envelope(FLOAT32 x, FLOAT32 in, FLOAT32 out)
{
    // Rises from 0 at x = 0 to 1 at x = in, and falls back to 0 at x = 1 over the last part of
    // length out. With in 0.2 and out 0.5, x = 0.1 gives 0.5 and x = 0.75 gives 0.25 / 0.5 = 0.5.
    // A width of 0 switches its side off, which also avoids the division by zero. Where the two
    // ramps overlap the rise wins, as it is tested first.
    if (in > 0 && x < in)
        return x / in;
    if (out > 0 && out > 1 - x)
        return (1 - x) / out;
    return 1;
}

void tell_repeats(C_PCHAR, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", text, repeats);
}

// "bad net code", once per burst, then counted.
void report_bad_net_code()
{
    // Static, so the burst count lasts from one bad block to the next.
    static c_print_repeat rule;
    if (rule.admit("c_bdd_particle::net_read_block", tell_repeats, "bad net code"))
        ::print_error("bad net code");
}

// A state record whose values are not all finite numbers (speed, position,
// colour, colour-map coordinate, age, lifetime): once per burst, then
// counted; the particle is left as it was.
bool state_record_finite(const UINT8* record)
{
    // Bytes 16 to 67 are the thirteen floats that net_write_state() lays down, from the colour-map
    // coordinate to the lifetime. The four words before them are the marker, slot, id and flags,
    // integers for which a float test means nothing. These bounds must follow any change of the
    // record's layout.
    for (INT32 at = 16; at < 68; at += 4) {
        // Copied out, not read through a cast pointer, because a record inside a received block
        // has no guaranteed float alignment.
        FLOAT32 f = 0;
        std::memcpy(&f, record + at, 4);
        if (!std::isfinite(f)) {
            static c_print_repeat rule;
            const char* text = "c_bdd_particle::net_read_block() a state record holds a value that is not a finite "
                               "number: the record is dropped";
            if (rule.admit("c_bdd_particle::net_read_block finite", tell_repeats, text))
                ::print_error("%s", text);
            return false;
        }
    }
    return true;
}

}  // namespace

FLOAT32 particle_gain(FLOAT32 t, FLOAT32 g)
{
    if (g == 0.5f)
        return t;
    // At g = 1 the formula would divide by zero. Its limit is a hard step at t = 0.5, returned
    // directly and used for larger g as well.
    if (g >= 1)
        return t < 0.5f ? 0.f : 1.f;
    const FLOAT32 k = (1 / (1 - g) - 2) * (1 - 2 * t);
    return t < 0.5f ? t / (k + 1) : (k - t) / (k - 1);
}

// Bends t while keeping 0 and 1 in place and sending 0.5 to b, for b above 0. With b = 0.25 and t
// = 0.5 the divisor is (4 - 2) * 0.5 + 1 = 2, so the result is 0.25. instance_size() applies the
// same curve with 1 / b - 2 worked out beforehand.
FLOAT32 particle_bias(FLOAT32 t, FLOAT32 b)
{
    if (b == 0.5f)
        return t;
    return t / ((1 / b - 2) * (1 - t) + 1);
}

// ------------------------------------------------------------------ point access

void c_bdd_particle::add_particle_at(const FLOAT32* at)
{
    // The trigger count and the queue grow together: one more particle to make and three floats
    // for its offset. The floats go in as x, y, z and born() takes them from the back, so it meets
    // z first. A null pointer queues a zero offset.
    nb_to_create_trig += 1;
    queue.push_back(at ? at[0] : 0.f);
    queue.push_back(at ? at[1] : 0.f);
    queue.push_back(at ? at[2] : 0.f);
}

// The index is a rank in the drawing order, not a pool slot, so after the next sort it can name
// another particle. The pointer returned leads into the particle itself and must not be kept once
// the pool is freed.
FLOAT32* c_bdd_particle::get_point_pt(INT32 index)
{
    const std::vector<c_particle*>& list = draw_list();
    if (index < 0 || index >= (INT32)list.size())
        return nullptr;
    return list[(size_t)index]->pos_draw;
}

// xyz is written in both cases, with zeros when the index is out of range, so the result tells a
// missing particle from one that sits at the origin.
bool c_bdd_particle::get_point(FLOAT32* xyz, INT32 index)
{
    const FLOAT32* p = get_point_pt(index);
    for (INT32 k = 0; k < 3; ++k)
        xyz[k] = p ? p[k] : 0.f;
    return p != nullptr;
}

// 0 means no such point. That works because born() starts its ids at 1 in each of its numbering
// modes.
INT32 c_bdd_particle::get_point_and_id(FLOAT32* xyz, INT32 index)
{
    if (!get_point(xyz, index))
        return 0;
    return static_cast<INT32>(draw_list()[(size_t)index]->id);
}

// Lets another emitter use this module as its source: born() calls it with the time left between
// the birth and the end of the step. On an empty list both vectors are zeroed and the generator is
// not advanced.
bool c_bdd_particle::get_random_point_and_speed(FLOAT32* xyz, FLOAT32* speed, FLOAT32 time)
{
    const std::vector<c_particle*>& list = draw_list();
    if (list.empty()) {
        for (INT32 a = 0; a < 3; ++a)
            xyz[a] = speed[a] = 0;
        return false;
    }
    const UINT32 s = pick_rand.next();
    const c_particle& p = *list[(s >> 8) % static_cast<UINT32>(list.size())];
    // The time runs backward from the end of the step: 0 gives the present state and step_dt the
    // previous one. With a step of 0.04 and a time of 0.01, x is 0.25 and the point lies a quarter
    // of the way back. A zero step takes the present state instead of dividing by zero.
    const FLOAT32 x = step_dt != 0 ? static_cast<FLOAT32>(time / step_dt) : 0.f;
    for (INT32 a = 0; a < 3; ++a) {
        xyz[a] = p.pos_draw[a] + x * (p.pos_prev[a] - p.pos_draw[a]);
        speed[a] = p.speed[a] + x * (p.speed_prev[a] - p.speed[a]);
    }
    return true;
}

// ------------------------------------------------------------------ the step

void c_bdd_particle::kill(c_particle& p)
{
    // Only a particle that made a dot deletes one (a free slot, or one born
    // before the feed was on, has none).
    if (feed_point_on && p.alive() && (p.flags & c_particle::FED) != 0 && c_bdd_point::current)
        c_bdd_point::current->delete_dot(static_cast<INT32>(p.id));
    // Cleared once the dot has been dealt with, so killing the same particle again does not delete
    // a dot twice.
    p.flags &= ~c_particle::FED;
    // The slot comes from a pointer difference, so p has to be an element of pool.array and not a
    // copy of one.
    if (net_send_on && pool.array != nullptr)
        net_write_kill(static_cast<INT32>(&p - pool.array));
    // update() also calls this on slots that are already free, and the test keeps nb_alive from
    // being lowered for them.
    if (p.alive())
        --nb_alive;
    p.flags &= ~c_particle::ALIVE;
}

// Works only in id mode 2, where born() sets the id to slot + 1 and the slot can be found again by
// subtracting 1. In the other modes an id says nothing about where the particle is stored. A valid
// id whose slot is free still returns true.
bool c_bdd_particle::kill_by_id(INT32 id)
{
    if (id_generation != 2) {
        ::print_error("id generator is not by index, skipping kill");
        return false;
    }
    if (id <= 0 || id > pool.size)
        return false;
    kill(pool.array[id - 1]);
    return true;
}

void c_bdd_particle::record_current()
{
    current = this;
}

// The order inside matters: the clock and the derived values come first, then the pool and the
// birth count, then creation, the field vectors and the motion, then the drawn positions and last
// the sort that reads them. The previous origin is stored at the very end because births need both
// its old and its new value.
void c_bdd_particle::update()
{
    current = this;
    const bdd_particle_net_services& net = bdd_particle_net_service;
    // The network flags are settled once per step, so the kills, the births and the creation pass
    // all act on the same answer even if the service changes state meanwhile.
    const bool hub = net.running && net.running();
    net_send_on = hub && net_send;
    net_receive_on = hub && net_received;
    feed_point_on = feed_bdd_point && c_bdd_point::current != nullptr;

    // Clock.
    bool restart = restart_trig;
    if (clock_time != time_last) {
        FLOAT64 d = clock_time - time_last;
        // The clock went backward. The step is then measured from the global ::time_last, not from
        // the member of the same name, and is never negative. Going from 10 back to 2 with
        // ::time_last at 1.96 gives a step of 0.04 and forces a restart.
        if (d < 0) {
            d = clock_time - ::time_last;
            if (d < 0)
                d = 0;
            restart = true;
        }
        step_dt = d;
        time_last = clock_time;
    }
    if (restart) {
        // The particles are not killed here. Zeroing nb_active makes the pool code below treat the
        // slots up to nb_max as newly opened and kill what lives in them, at the first step that
        // has a duration.
        nb_active = 0;
        id_counter = 0;
        restart_trig = false;
    }
    step_dt_f = static_cast<FLOAT32>(step_dt);
    const FLOAT32 dt = step_dt_f;

    // Axes.
    const INT32 aa = axe_of(emission_axe);
    // Together with aa these cover the three world components once each: axe 0 puts u on 2 and v
    // on 1, axe 1 puts u on 2 and v on 0, axe 2 puts u on 0 and v on 1. build_jitter_table()
    // repeats the same rule for its own vectors.
    axis_u = aa == 2 ? 0 : 2;
    axis_v = aa == 1 ? 0 : 1;

    placer.update();

    // Emission source: the module found before stays while it exists, keeps
    // the name asked for and still has a parent; else it is looked up by
    // name (a module that went reads null through the link).
    const c_obj_ui* const source_before = emission_source.get();
    if (emission_bdd.len == 0)
        emission_source = nullptr;
    else if (source_before == nullptr || source_before->_root == nullptr ||
             !obj_name_symbo_is(source_before, emission_bdd.c_str()))
        emission_source = find_bdd_by_name(this, emission_bdd.c_str());
    // The row shows the module found, once it changes (a name set by a
    // command, or a module made after this one).
    if (emission_source.get() != source_before)
        attach_emission_row();

    // Images.
    auto image_of = [](INT32 index) -> c_img_2d* {
        return bdd_img_bank ? bdd_img_bank->img_at_loaded(index) : nullptr;
    };
    auto usable = [](c_img_2d* img) { return img != nullptr && img->data != nullptr && img->width > 0 && img->height > 0; };
    emission_img = emission_image_use ? image_of(emission_image_bind) : nullptr;
    emission_img_ready = usable(emission_img);
    // The setting itself is switched off, not just this step's use of it. particle_colour() tests
    // only emission_image_use before it applies the particle's own colour, which born() reads from
    // this image.
    if (emission_image_use && !emission_img_ready)
        emission_image_use = false;
    life_img = render_life_color_map ? image_of(render_life_image_bind) : nullptr;
    life_image_ready = render_life_color_map && usable(life_img);
    visibility_img = visibility_image ? image_of(visibility_image_bind) : nullptr;
    // particle_colour() dereferences visibility_img on the strength of this flag, so the flag must
    // imply a non-null image.
    visibility_ready = visibility_image && usable(visibility_img);

    // These values feed the creation pass and the motion, both of which are skipped when dt is 0.
    // A paused step therefore keeps the old ones and never divides by a zero dt.
    if (dt != 0) {
        if (living_box_type != 0)
            for (INT32 k = 0; k < 3; ++k) {
                box_size[k] = living_box_size[k] * living_box_size_factor;
                box_min[k] = living_box_center[k] - box_size[k] / 2;
                box_max[k] = living_box_center[k] + box_size[k] / 2;
            }
        emission_box[0] = emission_box_size_u * emission_box_size_factor;
        emission_box[1] = emission_box_size_v * emission_box_size_factor;
        emission_box[2] = emission_box_size_axe * emission_box_size_factor;
        on_axes(emission_speed, emission_speed_u * emission_speed_factor, emission_speed_v * emission_speed_factor,
                emission_speed_axe * emission_speed_factor, axis_u, axis_v, aa);
        // A snapshot of what the jitter table depends on, compared byte by byte with the one
        // stored at the last build, so the table is rebuilt only after a change. The order must be
        // the same as in build_jitter_table(). The axe is an integer and is compared on its own.
        const FLOAT32 now_built[8] = {jitter_jitter,          jitter_jitter_gain, jitter_jitter_bias,
                                      (FLOAT32)jitter_vec_nb, (FLOAT32)jitter_seed, jitter_factor_u,
                                      jitter_factor_v,        jitter_factor_axe};
        if (jitter.empty() || std::memcmp(now_built, jitter_built, sizeof now_built) != 0 ||
            jitter_built_axe != emission_axe)
            build_jitter_table(jitter_vec_nb);
        // The emitter's own speed over the step. born() interpolates it to the moment of birth and
        // hands a share of it to the new particle.
        for (INT32 k = 0; k < 3; ++k)
            origin_speed[k] = dt > 0 ? (emission_origin[k] - origin_prev[k]) / dt : 0.f;
        // The cone opens as a sine up to 90 degrees and as 1 - cosine beyond, so it keeps growing:
        // 30 degrees gives 0.5, 90 gives 1 and 180 gives 2. A single sine would shrink again past
        // 90.
        const double turns = static_cast<double>(jitter_cone_angle) / 360.0;
        const FLOAT32 cone = jitter_cone_angle < 90 ? sin_turn(turns) : 1 - cos_turn(turns);
        const FLOAT32 speed_len = std::sqrt(emission_speed[0] * emission_speed[0] +
                                            emission_speed[1] * emission_speed[1] +
                                            emission_speed[2] * emission_speed[2]);
        // The length by which born() multiplies a table vector. An emission speed of 4 with a 30
        // degree cone and an absolute part of 1 gives 4 * 0.5 + 1 = 3.
        jitter_length = speed_len * cone + jitter_speed_abs;
        // A zero frequency means no turbulence.
        turb_on = false;
        for (INT32 k = 0; k < 3; ++k) {
            if (turb_freq != 0) {
                turb_offset[k] = turb_offset_xyz[k] / turb_freq;
                turb_speed_coef[k] = turb_speed / turb_freq * turb_factor[k];
                turb_accel_coef[k] = turb_accel / turb_freq * turb_factor[k];
            } else {
                turb_offset[k] = turb_speed_coef[k] = turb_accel_coef[k] = 0;
            }
            // An axis with both coefficients at zero is left out, which spares move() one noise
            // evaluation per particle.
            turb_axis[k] = turb_speed_coef[k] != 0 || turb_accel_coef[k] != 0;
            turb_on = turb_on || turb_axis[k];
        }
    }

    // Drawing values.
    on_axes(render_scale, render_scale_u * render_scale_factor, render_scale_v * render_scale_factor,
            render_scale_axe * render_scale_factor, axis_u, axis_v, aa);
    render_scale_on = render_scale[0] != 1 || render_scale[1] != 1 || render_scale[2] != 1;
    {
        const bdd_multiple_services& ms = bdd_multiple_service;
        void* node = ms.node ? ms.node() : nullptr;
        const bool copies = node != nullptr && ms.render && ms.render(node) != BDD_MULTIPLE_REGULAR &&
                            (ms.draw_allow == nullptr || ms.draw_allow());
        model_list_on = false;
        if (copies || render_type == 2) {
            INT32 node_axis = -1;
            // Unit sizes stand when there is no node or it offers no sizes, so quads can still be
            // drawn.
            size_start[0] = size_start[1] = size_start[2] = 1;
            // A node that draws no copies was not prepared by its update:
            // its sizes are placed on its axes first.
            if (node != nullptr && !copies && ms.prepare_node)
                ms.prepare_node(node);
            if (node != nullptr && ms.sizes)
                ms.sizes(node, size_start, &node_axis);
            FLOAT32 radius = std::max(size_start[0], std::max(size_start[1], size_start[2]));
            // A node_axis of -1 means that no axis was told: the sizes then stay on components 0,
            // 1 and 2 as they are. Otherwise the placement follows the emission axes' rule, so
            // node_axis 0 gives mu = 2 and mv = 1.
            const INT32 ma = node_axis >= 0 && node_axis <= 2 ? node_axis : 2;
            const INT32 mu = node_axis < 0 ? 0 : (ma == 2 ? 0 : 2);
            const INT32 mv = node_axis < 0 ? 1 : (ma == 1 ? 0 : 1);
            if (render_size_life) {
                on_axes(size_end, render_size_end_u * render_size_end_factor,
                        render_size_end_v * render_size_end_factor, render_size_end_axe * render_size_end_factor,
                        mu, mv, ma);
                radius = std::max(radius, std::max(size_end[0], std::max(size_end[1], size_end[2])));
                // The constant part of particle_bias(), computed once here so that instance_size()
                // need not divide by the bias for each particle.
                size_life_bias = 1 / render_size_life_bias - 2;
            }
            if (copies && ms.instance_sized) {
                const FLOAT32 unit[3] = {1, 1, 1};
                make_display_list_sized(this, render_size_life ? unit : size_start, ma);
                model_list_on = display_list != 0;
            }
            // Half the largest start size or, with life sizing, the largest of the start and end
            // sizes. Sizes in between lie between those two, so one radius serves the particle's
            // whole life.
            cull_radius = radius / 2;
        } else {
            cull_radius = 0.5f;
        }
    }
    on_axes(field_size, render_field_size_u * render_field_size_facto, render_field_size_v * render_field_size_facto,
            render_field_size_axe * render_field_size_facto, axis_u, axis_v, aa);
    field_size_on = field_size[0] != 0 || field_size[1] != 0 || field_size[2] != 0;

    // Pool and count.
    INT32 count = 0;
    if (dt != 0) {
        // The larger of the two wins, so lowering nb_max does not shrink the pool. With 500 slots
        // allocated and nb_max cut to 200 the size stays 500, the pool is kept, and raising nb_max
        // again within 500 needs no new allocation.
        const INT32 size = std::max(nb_max, nb_allocated);
        if (size <= 0) {
            // An empty pool asked for is no failure: no particle lives.
            if (pool.array != nullptr)
                free_pool();
            nb_active = 0;
        } else if (size == nb_allocated_real && pool.array != nullptr) {
            // The slots between the old and the new count are emptied. Going from 500 to 200
            // clears 200 to 499. After a restart nb_active is 0, so the range starts at slot 0 and
            // covers everything up to nb_max.
            const INT32 from = std::min(nb_active, nb_max), to = std::min(std::max(nb_active, nb_max), pool.size);
            for (INT32 i = std::max(from, 0); i < to; ++i)
                kill(pool.array[i]);
            // A particle beyond the slots in use (nb_max lowered while a
            // restart cleared nb_active) could never be reached again: it dies
            // too, so that nb_alive counts only what the pass can see.
            for (INT32 i = std::max(nb_max, 0); i < pool.size; ++i)
                if (pool.array[i].alive())
                    kill(pool.array[i]);
            nb_active = nb_max;
        } else {
            free_pool();
            if (size > 0 && alloc_pool(size)) {
                // The new pool is empty: this step is its restart already, a
                // second one at the next step would drop what it emits now.
                restart_trig = false;
            } else {
                ::print_error("%s() can't allocate so many particle dividing constraint by 4", "c_bdd_particle::update");
                if (nb_max >= nb_allocated)
                    nb_max /= 4;
                else
                    nb_allocated /= 4;
            }
        }
        nb_allocated = nb_allocated_real;
        if (flow_continuous) {
            // The flow of this step plus the particles asked for one by one. With dt 0.04, 60 per
            // second and one trigger, f is 3.4: three particles for certain and a fraction of 0.4
            // left to settle below.
            const FLOAT32 f = dt * nb_by_sec + nb_to_create_trig;
            nb_to_create_trig = 0;
            count = static_cast<INT32>(std::floor(f));
            const FLOAT32 fraction = f - static_cast<FLOAT32>(count);
            // Irregular flow turns the fraction into a chance: 0.4 gives one more particle in four
            // steps out of ten on average. Regular flow adds the fractions up instead and makes
            // one more when the sum passes 1: 0.4, 0.8, then 1.2 adds a particle and the sum
            // starts again from zero.
            if (!regular) {
                if (placer_rand_unit() < fraction)
                    ++count;
            } else {
                emit_fraction += fraction;
                if (emit_fraction > 1 || emit_fraction < 0) {
                    ++count;
                    emit_fraction = 0;
                }
            }
        } else {
            // Without continuous flow the aim is a full pool: 100 slots in use and 90 alive asks
            // for 10.
            count = nb_active - nb_alive;
        }
        // Raises the count to whatever brings the living up to nb_min. The next line removes a
        // negative result, which arises when more than nb_min are alive already and nothing else
        // asks for births.
        count = std::max(count, nb_min - nb_alive);
        count = std::max(count, 0);
        accel_on = accel[0] != 0 || accel[1] != 0 || accel[2] != 0;
        wind_on = wind[0] != 0 || wind[1] != 0 || wind[2] != 0;
        offset_on = offset[0] != 0 || offset[1] != 0 || offset[2] != 0;
    }

    // Deformers: the layer's node, reached through the deform service.
    const bool node_on = bdd_layer_service.deform != nullptr && bdd_layer_service.deform_on != nullptr &&
                         bdd_layer_service.deform_on();
    // The layer's deformer is used in one of two ways, never both. Here it acts as a vector field
    // that changes speed, acceleration or size. Only when that is off can moved_by_deformer let it
    // displace the drawn positions.
    field_vectors_on = node_on && ((move_on && (field_speed || field_acc)) || field_size_on);
    field_speed_on = field_vectors_on && field_speed;
    field_acc_on = field_vectors_on && field_acc;
    moved_by_deformer = !field_vectors_on && node_on && internal_def;

    // An empty pool still has its creation pass: the living list (and its
    // count) then goes empty with it.
    if (move_on && dt != 0) {
        // Creation has to come first because it rebuilds living, and the field buffer filled next
        // is indexed by the position in that list. move() and instance_size() both rely on this
        // order.
        creation_pass(count);
        if (field_vectors_on && !living.empty()) {
            const INT32 n = static_cast<INT32>(living.size());
            for (INT32 i = 0; i < n; ++i)
                std::memcpy(&pos_buffer[3 * (size_t)i], living[(size_t)i]->pos, 3 * sizeof(FLOAT32));
            // The deformer returns moved points. Subtracting the original ones leaves the
            // displacement, and that is the field vector: a point at 2 moved to 2.5 has a field of
            // 0.5 on that axis.
            if (bdd_layer_service.deform(field_buffer.data(), pos_buffer.data(), n)) {
                for (size_t i = 0; i < 3 * (size_t)n; ++i)
                    field_buffer[i] -= pos_buffer[i];
            } else {
                // When the deformer fails the vectors become zero, so the readers add nothing
                // instead of using those of an earlier step.
                std::fill(field_buffer.begin(), field_buffer.begin() + 3 * (ptrdiff_t)n, 0.f);
            }
        }
        move();
    }

    // Drawn positions.
    bool deformed = false;
    if (moved_by_deformer && !living.empty()) {
        const INT32 n = static_cast<INT32>(living.size());
        for (INT32 i = 0; i < n; ++i)
            std::memcpy(&pos_buffer[3 * (size_t)i], living[(size_t)i]->pos, 3 * sizeof(FLOAT32));
        if (bdd_layer_service.deform(field_buffer.data(), pos_buffer.data(), n)) {
            deformed = true;
            for (INT32 i = 0; i < n; ++i) {
                c_particle* p = living[(size_t)i];
                // The former drawn position is kept because line drawing takes the streak from it
                // when a deformer moves the particles.
                std::memcpy(p->pos_draw_prev, p->pos_draw, sizeof p->pos_draw);
                std::memcpy(p->pos_draw, &field_buffer[3 * (size_t)i], sizeof p->pos_draw);
            }
        }
    }
    if (!deformed)
        for (c_particle* p : living)
            std::memcpy(p->pos_draw, p->pos, sizeof p->pos);

    // Has to follow the drawn positions, since the sort measures its depths and distances on
    // pos_draw.
    sort_and_feed();
    // The reciprocal of the sort colour range, which maps begin to 0 and end to 1: a range of 10
    // to 20 gives 0.1. Zero doubles as the off switch that particle_colour() tests, and it covers
    // an empty range that would divide by zero.
    sort_alpha_scale = sort_render != 0 && sort_ease_color && sort_color_end != sort_color_begin
                           ? 1 / (sort_color_end - sort_color_begin)
                           : 0.f;
    // Only now, after the creation pass has interpolated between the previous and the present
    // origin. Moved higher up, it would make the births of a moving emitter bunch at its final
    // position.
    for (INT32 k = 0; k < 3; ++k) {
        origin_prev[k] = emission_origin[k];
        origin_speed_prev[k] = origin_speed[k];
    }
}

// Rebuilds living from the pool in slot order: it keeps those still in their lifetime, replaces or
// frees those that expired, and fills free slots while the budget lasts. When receiving, the pool
// follows the network records instead, and this pass neither creates particles nor ends them by
// age.
void c_bdd_particle::creation_pass(INT32 count)
{
    const FLOAT32 dt = step_dt_f;
    const FLOAT32 end = static_cast<FLOAT32>(time_last + step_dt);
    // pool.size can be smaller than nb_active, for instance after a failed allocation, and the
    // loops index the pool by this bound.
    const INT32 active = std::min(nb_active, pool.size);
    living.clear();
    if (net_receive_on) {
        std::vector<UINT8> bytes;
        while (bdd_particle_net_service.take && bdd_particle_net_service.take(net_channel, bytes))
            net_read_block(bytes.data(), static_cast<INT32>(bytes.size()), end);
        for (INT32 i = 0; i < active; ++i)
            if (pool.array[i].alive()) {
                // The step time that came with a state record has already served to set
                // time_birth. From here the particle moves for a full step like the others.
                pool.array[i].step_time = dt;
                living.push_back(&pool.array[i]);
            }
        nb_living_now = static_cast<INT32>(living.size());
        return;
    }
    // A copy, because kill() and born() change nb_alive during the loop. It counts the living not
    // yet met, so the scan stops once there is no one left to age and nothing left to create,
    // without visiting the rest of a large pool.
    INT32 remaining = nb_alive;
    INT32 budget = count;
    for (INT32 i = 0; i < active && (remaining > 0 || budget > 0); ++i) {
        c_particle& p = pool.array[i];
        if (p.alive()) {
            --remaining;
            if (end <= p.time_death) {
                p.step_time = dt;
                living.push_back(&p);
            } else if (budget > 0) {
                // Saved before the slot is reused, since born() overwrites the times. Without
                // continuous flow the successor is born at the very moment its predecessor died,
                // which leaves no gap between them. With continuous flow the births are spread at
                // random over the step.
                const FLOAT32 death = p.time_death;
                kill(p);
                const FLOAT32 birth = flow_continuous ? end - placer_rand_unit() * dt : death;
                // With reuse set, born() does not count the particle. kill() has already taken the
                // old one off nb_alive, and it goes back up here only if the birth succeeds; a
                // refused birth leaves the slot free.
                if (born(i, birth, end, true)) {
                    living.push_back(&p);
                    ++nb_alive;
                }
                // A refused birth uses up budget too, so the number of attempts in a step stays
                // bounded by the count.
                --budget;
            } else {
                kill(p);
            }
        } else if (budget > 0) {
            // The slot was free, so there is no death to start from: the birth falls at the start
            // of the step, or anywhere within it for continuous flow.
            const FLOAT32 birth = flow_continuous ? end - placer_rand_unit() * dt : end - dt;
            if (born(i, birth, end, false))
                living.push_back(&p);
            --budget;
        }
    }
    // Sends what the births and the kills up to this point have gathered. Kills made later, in
    // move(), wait in the buffer for a later send.
    if (net_send_on && net_used > 0)
        net_send_buffer();
    nb_living_now = static_cast<INT32>(living.size());
}

void c_bdd_particle::sort_and_feed()
{
    if (feed_point_on && c_bdd_point::current)
        for (c_particle* p : living) {
            c_bdd_point::current->set_dot(static_cast<INT32>(p->id), p->pos, 0);
            // Also marks particles born before the feed was switched on, since they have a dot
            // from here on that kill() must delete.
            p->flags |= c_particle::FED;
        }
    sort_living();
}

// Builds sorted and sorted_at as a pair: the first holds the particles in drawing order, the
// second the place of each in living. Besides the step, the draw methods call it when the sort
// setting has changed since the last sort, which sorted_for records even when there is nothing to
// sort.
void c_bdd_particle::sort_living()
{
    sorted.clear();
    sorted_at.clear();
    sorted_for = sort_render;
    if (living.empty() || sort_render == PARTICLE_SORT_NO)
        return;
    FLOAT32 depth_row[4] = {0, 0, 1, 0}, eye[3] = {0, 0, 0};
    if (bdd_layer_service.view_depth_row == nullptr || !bdd_layer_service.view_depth_row(depth_row)) {
        // The defaults are written again after a failed call, which may have filled part of the
        // row. They take z as the depth, and the eye falls back to the origin.
        depth_row[0] = depth_row[1] = depth_row[3] = 0;
        depth_row[2] = 1;
    }
    if (bdd_layer_service.eye == nullptr || !bdd_layer_service.eye(eye))
        eye[0] = eye[1] = eye[2] = 0;
    std::vector<FLOAT32> positions(living.size() * 3);
    std::vector<INT32> order(living.size());
    for (size_t i = 0; i < living.size(); ++i) {
        std::memcpy(&positions[3 * i], living[i]->pos_draw, 3 * sizeof(FLOAT32));
        order[i] = static_cast<INT32>(i);
    }
    // When the sort is refused the particles are drawn in living order, with sorted_at as the
    // identity, so that readers of the pair need no special case.
    if (!particle_depth_sort(sort_render, positions.data(), order, depth_row, eye, &sort_min, &sort_max)) {
        sorted = living;
        for (size_t i = 0; i < living.size(); ++i)
            sorted_at.push_back(static_cast<INT32>(i));
        return;
    }
    const bool depth = sort_render == PARTICLE_SORT_DEPTH || sort_render == PARTICLE_SORT_DEPTH_FRONT_TO_BACK;
    for (INT32 i : order) {
        c_particle* p = living[(size_t)i];
        const FLOAT32* q = p->pos_draw;
        if (depth) {
            // The depth row applied to the point (x, y, z, 1). The other modes store the squared
            // distance to the eye, so the sort colour bounds are compared with squared lengths
            // there.
            p->sort_value = q[0] * depth_row[0] + q[1] * depth_row[1] + q[2] * depth_row[2] + depth_row[3];
        } else {
            const FLOAT32 d[3] = {q[0] - eye[0], q[1] - eye[1], q[2] - eye[2]};
            p->sort_value = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
        sorted.push_back(p);
        sorted_at.push_back(i);
    }
}

// draw_at is a rank in the current drawing list, not a pool slot. The size starts from the common
// size, moves toward the end size with age if asked, and last receives the field's share.
void c_bdd_particle::instance_size(size_t draw_at, FLOAT32 t1, FLOAT32* size) const
{
    const std::vector<c_particle*>& list = draw_list();
    const c_particle& p = *list[draw_at];
    for (INT32 k = 0; k < 3; ++k)
        size[k] = size_start[k];
    if (render_size_life) {
        FLOAT32 g = std::clamp((t1 - p.time_birth) * p.life_inv, 0.f, 1.f);
        // The curve of particle_bias() with its constant prepared in update(). A bias of 0.25
        // gives a constant of 2, so at half life g is 0.5 / (2 * 0.5 + 1) = 0.25, and a size going
        // from 1 to 3 stands at 1.5.
        g = g / (size_life_bias * (1 - g) + 1);
        for (INT32 k = 0; k < 3; ++k)
            size[k] = size_start[k] + (size_end[k] - size_start[k]) * g;
    }
    if (!field_vectors_on || !field_size_on)
        return;
    // The particle's own field vector: the field buffer is in living order,
    // whatever order the particles are drawn in.
    size_t at = draw_at;
    // Comparing addresses tells which list draw_list() returned. Only the sorted one needs the
    // detour through sorted_at.
    if (&list == &sorted) {
        if (draw_at >= sorted_at.size())
            return;
        at = static_cast<size_t>(sorted_at[draw_at]);
    }
    if (3 * at + 2 >= field_buffer.size())
        return;
    const FLOAT32* field = &field_buffer[3 * at];
    for (INT32 k = 0; k < 3; ++k)
        size[k] += field_size[k] * field[k];
}

// ------------------------------------------------------------------ birth

void c_bdd_particle::build_jitter_table(INT32 n)
{
    // Allocated once at full capacity. Later builds rewrite the first n vectors in place.
    if (jitter.empty())
        jitter.assign(static_cast<size_t>(JITTER_TABLE_NB) * 3, 0.f);
    n = std::clamp(n, 0, JITTER_TABLE_NB);
    const INT32 aa = axe_of(emission_axe);
    const INT32 au = aa == 2 ? 0 : 2, av = aa == 1 ? 0 : 1;
    // Seeded afresh at each build, so the same settings give the same table.
    c_rand_lin r(static_cast<UINT32>(jitter_seed));
    auto unit = [&r] { return static_cast<FLOAT32>(static_cast<double>(r.next()) * (1.0 / 4294967295.0)); };
    for (INT32 i = 0; i < n; ++i) {
        FLOAT32 p[3] = {0, 0, 0};
        FLOAT32 len2 = 0;
        // Large factors make the ball a small part of the box: the tries are
        // bounded, the last draw is then taken (and shortened below).
        for (INT32 t = 0; t < 1000; ++t) {
            // Rejection sampling: points are drawn in the box of the factors until one falls
            // inside the unit ball, which avoids favouring the box's corners. The factors flatten
            // or stretch the cloud along their axes.
            on_axes(p, jitter_factor_u * (2 * unit() - 1), jitter_factor_v * (2 * unit() - 1),
                    jitter_factor_axe * (2 * unit() - 1), au, av, aa);
            len2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
            if (len2 <= 1)
                break;
        }
        // Lies between -0.5 and 0.5 and sets only the length of the vector; the direction comes
        // from p. With jitter_jitter at 0 the vectors have length 1, with 0.25 they range from
        // 0.75 to 1.25.
        const FLOAT32 c = particle_bias(particle_gain(unit(), jitter_jitter_gain), jitter_jitter_bias) - 0.5f;
        FLOAT32* out = &jitter[3 * (size_t)i];
        // All factors 0: a zero vector, not 0 / 0.
        const FLOAT32 len = std::sqrt(len2);
        const FLOAT32 f = len > 0 ? (1 + 2 * jitter_jitter * c) / len : 0.f;
        for (INT32 k = 0; k < 3; ++k)
            out[k] = p[k] * f;
    }
    // Must list the same values in the same order as the snapshot in update(); a mismatch there
    // would rebuild the table at each moving step.
    const FLOAT32 built[8] = {jitter_jitter,          jitter_jitter_gain,   jitter_jitter_bias,
                              (FLOAT32)jitter_vec_nb, (FLOAT32)jitter_seed, jitter_factor_u,
                              jitter_factor_v,        jitter_factor_axe};
    std::memcpy(jitter_built, built, sizeof built);
    jitter_built_axe = emission_axe;
}

void c_bdd_particle::ensure_jitter_table()
{
    if (jitter.empty())
        build_jitter_table(jitter_vec_nb);
}

// Fills a slot with a new particle born at the given time. Each refusal happens before the
// particle is touched and before the queue is read, so a false result leaves both as they were.
// reuse tells that the caller does the counting for a slot whose particle has just died.
bool c_bdd_particle::born(INT32 slot, FLOAT32 birth, FLOAT32 end, bool reuse)
{
    c_particle& p = pool.array[slot];
    FLOAT32 q[4] = {0, 0, 0, 0};
    if (!placer.place_one(slot + 1, q))
        return false;
    FLOAT32 src[3] = {0, 0, 0}, src_speed[3] = {0, 0, 0};
    c_bdd* source = dynamic_cast<c_bdd*>(emission_source.get());
    if (source == nullptr && emission_use_previous && bdd_layer_service.prev_module)
        source = dynamic_cast<c_bdd*>(bdd_layer_service.prev_module(get_layer()));
    // A module that finds itself as its source is skipped, since it would otherwise emit from its
    // own particles. The time passed is counted back from the end of the step, so the source point
    // matches the moment of birth.
    if (source != nullptr && source != this)
        source->get_random_point_and_speed(src, src_speed, end - birth);
    // Filters births by the speed of the source particle, and the two bounds may be given in
    // either order. Without a source the speed is 0, so a lower bound above 0 refuses every birth.
    if (emission_object_speed_interval) {
        const FLOAT32 l = std::sqrt(src_speed[0] * src_speed[0] + src_speed[1] * src_speed[1] +
                                    src_speed[2] * src_speed[2]);
        const FLOAT32 lo = std::min(emission_object_speed_interval_min, emission_object_speed_interval_max);
        const FLOAT32 hi = std::max(emission_object_speed_interval_min, emission_object_speed_interval_max);
        if (l < lo || l > hi)
            return false;
    }
    const INT32 aa = axe_of(emission_axe);
    FLOAT32 off[3] = {src[0], src[1], src[2]};
    // The placer's point is scaled by the emission box along u, v and the axe, then added to the
    // source point.
    off[axis_u] += q[0] * emission_box[0];
    off[axis_v] += q[1] * emission_box[1];
    off[aa] += q[2] * emission_box[2];
    if (queue.size() >= 3) {
        // Last queued, first used; no source speed then.
        for (INT32 k = 2; k >= 0; --k) {
            off[k] += queue.back();
            queue.pop_back();
        }
        src_speed[0] = src_speed[1] = src_speed[2] = 0;
    }
    FLOAT32 origin[3], o_speed[3];
    if (step_dt > 0) {
        // The share of the step that had passed at the birth. With an emitter going from 0 to 4, a
        // birth at mid-step starts at 2, so a fast emitter leaves an even trail instead of one
        // clump per step.
        const double e = (static_cast<double>(birth) - time_last) / step_dt;
        for (INT32 k = 0; k < 3; ++k) {
            origin[k] = static_cast<FLOAT32>(origin_prev[k] + e * (emission_origin[k] - origin_prev[k]));
            o_speed[k] = static_cast<FLOAT32>(origin_speed_prev[k] + e * (origin_speed[k] - origin_speed_prev[k]));
        }
    } else {
        for (INT32 k = 0; k < 3; ++k) {
            origin[k] = emission_origin[k];
            o_speed[k] = origin_speed[k];
        }
    }
    // Mode 0 draws a random id from 1 to 1048576 (20 bits plus 1), where duplicates can occur.
    // Mode 1 counts up from 1 after each restart. The last mode uses slot + 1, which the next
    // particle in the slot takes over and which kill_by_id() depends on.
    if (id_generation == 0)
        p.id = (placer_rand.next() >> 12) + 1;
    else if (id_generation == 1)
        p.id = static_cast<UINT32>(++id_counter);
    else
        p.id = static_cast<UINT32>(slot + 1);
    p.flags = (p.flags & ~0x1Eu) | c_particle::ALIVE;
    const FLOAT32 t = particle_bias(particle_gain(placer_rand_unit(), life_time_jitter_gain), life_time_jitter_bias);
    // The jitter spreads the lifetime evenly to both sides: a life_time of 10 with a jitter of 0.2
    // gives 8 to 12.
    const FLOAT32 lifetime = life_time * (1 + 2 * life_time_jitter * (t - 0.5f));
    p.time_birth = birth;
    p.time_death = birth + lifetime;
    p.life_inv = lifetime != 0 ? 1 / lifetime : FLOAT_BIG;
    const FLOAT32 c = color_map_v + (placer_rand_unit() - 0.5f) * color_map_dv;
    p.color_map_coord = std::clamp(c, 0.f, 1.f);
    if (!reuse)
        ++nb_alive;
    // The particle has existed only since its birth, so its first move covers that part of the
    // step. A full dt would carry it too far; the next creation pass sets dt.
    p.step_time = end - birth;
    ensure_jitter_table();
    // The id picks the vector, so a given id gets the same jitter as long as the table stays the
    // same. The minimum of 1 avoids a modulo by zero when the table is set to no vectors.
    const FLOAT32* j = &jitter[3 * (size_t)(p.id % static_cast<UINT32>(std::max(jitter_vec_nb, 1)))];
    for (INT32 k = 0; k < 3; ++k) {
        p.pos[k] = origin[k] + off[k];
        p.speed[k] = j[k] * jitter_length + emission_object_speed_factor * (src_speed[k] + o_speed[k]) +
                     emission_speed[k];
        p.pos_draw[k] = p.pos[k];
    }
    if (moved_by_deformer && bdd_layer_service.deform) {
        FLOAT32 d[3];
        if (bdd_layer_service.deform(d, p.pos, 1))
            std::memcpy(p.pos_draw, d, sizeof d);
    }
    // The previous values start equal to the present ones. Without this, interpolation and streaks
    // would reach back to the particle that used the slot before.
    std::memcpy(p.pos_prev, p.pos, sizeof p.pos);
    std::memcpy(p.pos_draw_prev, p.pos_draw, sizeof p.pos_draw);
    std::memcpy(p.speed_prev, p.speed, sizeof p.speed);
    // The image is sampled once, at the placer's point, and the colour is kept in the particle for
    // the rest of its life.
    if (emission_image_use && emission_img_ready) {
        const FLOAT32 u = (emission_axe != 0 ? q[0] + 0.5f : -0.5f - q[0]) * emission_image_u_factor +
                          emission_image_u_offset;
        const FLOAT32 v = (q[1] + 0.5f) * emission_image_v_factor + emission_image_v_offset;
        if (emission_img->is_valid("c_img_2d::get_color4r_from_uv_nearest") && emission_img->data != nullptr)
            emission_img->get_valid_color4r_from_uv_nearest(p.color, u, v, emission_image_uv_clamped);
    }
    if (feed_point_on && c_bdd_point::current) {
        c_bdd_point::current->new_dot(static_cast<INT32>(p.id));
        p.flags |= c_particle::FED;
    }
    // Comes last because the record copies the finished id, position, speed, colour and times from
    // the slot.
    if (net_send_on)
        net_write_state(slot);
    return true;
}

// ------------------------------------------------------------------ motion

namespace {

// The wrap of one coordinate (candidate P, old value p) into [m, M] of size
// s and centre c. A box of size 0 keeps the coordinate at its centre.
FLOAT32 wrap_one(FLOAT32 P, FLOAT32 p, FLOAT32 m, FLOAT32 M, FLOAT32 s, FLOAT32 c)
{
    // Returning here also keeps the divisions by s below away from zero.
    if (s == 0)
        return c;
    FLOAT32 t = P;
    if (P > M) {
        t = P - s;
        if (t <= M)
            return p - s;
    } else if (P < m) {
        t = P + s;
        if (t >= m)
            return p + s;
    }
    // The remainder of t by the box size, which trunc leaves with the sign of t, then brought to 0
    // or above: t = -3 with s = 10 gives -3 and then 7.
    FLOAT32 r = t - s * std::trunc(t / s);
    if (r < 0)
        r += s;
    return r - (t - p - c) + c;
}

}  // namespace

// Draws new positions within the box on the two axes other than the wrapped one: for axis 1 these
// are 2 and 0. A particle that leaves on one side thus comes back at an unrelated spot of the
// opposite one.
void c_bdd_particle::wrap_randomize(c_particle& p, INT32 axis)
{
    for (INT32 n = 1; n <= 2; ++n) {
        const INT32 k = (axis + n) % 3;
        p.pos[k] = living_box_center[k] + (placer_rand_unit() - 0.5f) * box_size[k];
    }
}

// Advances each living particle by its own step_time, so newborns move less than the others. The
// forces settle the new speed first and the position then uses that speed; the living box decides
// last what becomes of the candidate position. Type 5 leaves positions, speeds and their previous
// values alone.
void c_bdd_particle::move()
{
    if (living_box_type == 5)
        return;
    const FLOAT32 f = turb_freq;
    for (size_t i = 0; i < living.size(); ++i) {
        c_particle& p = *living[i];
        const FLOAT32 dt = p.step_time;
        // Stored before anything changes: get_random_point_and_speed() interpolates between these
        // and the new values, and the streaks of deformed particles start from the old drawn
        // position.
        std::memcpy(p.pos_prev, p.pos, sizeof p.pos);
        std::memcpy(p.pos_draw_prev, p.pos_draw, sizeof p.pos_draw);
        std::memcpy(p.speed_prev, p.speed, sizeof p.speed);
        FLOAT32 a[3] = {0, 0, 0}, v[3] = {p.speed[0], p.speed[1], p.speed[2]};
        if (accel_on)
            std::memcpy(a, accel, sizeof a);
        if (turb_on) {
            const FLOAT32 x = p.pos[0], y = p.pos[1], z = p.pos[2];
            // The division is defined because update() sets turb_on only when turb_freq is not
            // zero.
            const FLOAT32 ox = turb_offset[0] / f, oy = turb_offset[1] / f, oz = turb_offset[2] / f;
            // Each axis reads the noise at a different point, shifted by one more offset than the
            // axis before. With all offsets at 0 the three points coincide and the three noise
            // values are equal.
            const FLOAT32 at[3][3] = {{f * (x + ox), f * y, f * z},
                                      {f * (x + ox), f * (y + oy), f * z},
                                      {f * (x + ox), f * (y + oy), f * (z + oz)}};
            for (INT32 k = 0; k < 3; ++k) {
                if (!turb_axis[k])
                    continue;
                const FLOAT32 n = turb_fractal_sum ? get_fractalsum(at[k], turb_harm_nb) : get_turbulence(at[k], turb_harm_nb);
                // Subtracting 0.5 lets the shaped noise push both ways; a shaped value of 0.5
                // gives no push.
                const FLOAT32 s = particle_bias(particle_gain(n, turb_gain), turb_bias) - 0.5f;
                a[k] += s * turb_speed_coef[k];
                v[k] += s * turb_accel_coef[k];
            }
        }
        const FLOAT32* field = field_vectors_on && 3 * i + 2 < field_buffer.size() ? &field_buffer[3 * i] : nullptr;
        if (field_acc_on && field)
            for (INT32 k = 0; k < 3; ++k)
                a[k] += field[k];
        for (INT32 k = 0; k < 3; ++k)
            v[k] += dt * a[k];
        if (field_speed_on && field)
            for (INT32 k = 0; k < 3; ++k)
                v[k] += field[k];
        // A loss per step, whatever the length of the step: 0.1 keeps nine tenths of the speed
        // each time.
        if (viscosity != 0)
            for (FLOAT32& c : v)
                c *= 1 - viscosity;
        // Zero means no limit. The squares are compared so that the root is taken only when the
        // limit applies: with a limit of 5, a speed of (6, 8, 0) has length 10 and becomes (3, 4,
        // 0).
        if (speed_max != 0) {
            const FLOAT32 l2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            if (l2 > speed_max * speed_max) {
                const FLOAT32 s = speed_max / std::sqrt(l2);
                for (FLOAT32& c : v)
                    c *= s;
            }
        }
        std::memcpy(p.speed, v, sizeof v);
        FLOAT32 P[3];
        // Wind counts in proportion to time, offset is added whole at each step. Neither goes into
        // p.speed, so they do not build up from step to step and the speed limit does not touch
        // them.
        for (INT32 k = 0; k < 3; ++k)
            P[k] = p.pos[k] + dt * (v[k] + (wind_on ? wind[k] : 0.f)) + (offset_on ? offset[k] : 0.f);
        auto outside = [&](INT32 k) { return P[k] < box_min[k] || P[k] > box_max[k]; };
        switch (living_box_type) {
        case 1:  // Die
            for (INT32 k = 0; k < 3; ++k) {
                if (outside(k)) {
                    // The particle stays in living, its remaining coordinates unchanged, until the
                    // next creation pass finds it no longer alive and frees the slot for a birth.
                    kill(p);
                    break;
                }
                p.pos[k] = P[k];
            }
            break;
        case 3:  // Wrap
            for (INT32 k = 0; k < 3; ++k)
                p.pos[k] = outside(k) ? wrap_one(P[k], p.pos[k], box_min[k], box_max[k], box_size[k],
                                                 living_box_center[k])
                                      : P[k];
            break;
        case 2:  // Wrap_and_random
            for (INT32 k = 0; k < 3; ++k) {
                if (outside(k)) {
                    p.pos[k] = wrap_one(P[k], p.pos[k], box_min[k], box_max[k], box_size[k], living_box_center[k]);
                    wrap_randomize(p, k);
                    // wrap_randomize() has just set the two other axes, and going on would
                    // overwrite them with the candidate position.
                    break;
                }
                p.pos[k] = P[k];
            }
            break;
        case 4:  // Bounce
            for (INT32 k = 0; k < 3; ++k) {
                if (!outside(k)) {
                    p.pos[k] = P[k];
                    continue;
                }
                // The coordinate that would leave keeps its old value, its speed turns round, and
                // all three components lose speed. With a factor of 0.5, a speed of (4, 2, 0) that
                // hits a side in x becomes (-2, 1, 0).
                p.speed[k] = -p.speed[k] * living_box_bounce_factor;
                p.speed[(k + 1) % 3] *= living_box_bounce_factor;
                p.speed[(k + 2) % 3] *= living_box_bounce_factor;
            }
            break;
        default:
            std::memcpy(p.pos, P, sizeof P);
            break;
        }
    }
}

// ------------------------------------------------------------------ network records

namespace {

void put_word(UINT8* at, UINT32 w)
{
    // The word goes out in the byte order of this machine and is read back the same way, so both
    // ends must share it.
    std::memcpy(at, &w, 4);
}

UINT32 get_word(const UINT8* at)
{
    UINT32 w = 0;
    std::memcpy(&w, at, 4);
    return w;
}

}  // namespace

// The channel word holds the sub-channel in its upper 16 bits and the channel below: sub 2 and
// channel 5 make 131077. The buffer is emptied even when the service can not send, so stale
// records do not pile up.
void c_bdd_particle::net_send_buffer()
{
    if (net_used <= 0)
        return;
    const bdd_particle_net_services& net = bdd_particle_net_service;
    if (net.running && net.running() && net.send)
        net.send((static_cast<UINT32>(net_channel_sub) << 16) + static_cast<UINT32>(net_channel), net_buffer.data(),
                 net_used);
    net_used = 0;
}

// Appends a kill record, first sending the buffer if little room is left in the block: with a
// limit of 1440 that happens once more than 1276 bytes are waiting. The buffer is created at the
// first record.
void c_bdd_particle::net_write_kill(INT32 slot)
{
    if (net_buffer.empty()) {
        net_buffer.assign(NET_BUFFER_BYTES, 0);
        net_used = 0;
    }
    const INT32 limit = bdd_particle_net_service.blk_size_max ? bdd_particle_net_service.blk_size_max() : 1440;
    if (net_used > limit - 164)
        net_send_buffer();
    // Keeps the write inside the buffer even if the service allows blocks larger than the buffer.
    net_used = std::min(net_used, NET_BUFFER_BYTES - NET_KILL_BYTES);
    put_word(&net_buffer[(size_t)net_used], NET_KILL);
    put_word(&net_buffer[(size_t)net_used + 4], static_cast<UINT32>(slot));
    net_used += NET_KILL_BYTES;
}

// Appends the whole state of one slot, with the same buffer handling as net_write_kill().
void c_bdd_particle::net_write_state(INT32 slot)
{
    if (slot < 0 || slot >= pool.size)
        return;
    if (net_buffer.empty()) {
        net_buffer.assign(NET_BUFFER_BYTES, 0);
        net_used = 0;
    }
    const INT32 limit = bdd_particle_net_service.blk_size_max ? bdd_particle_net_service.blk_size_max() : 1440;
    if (net_used > limit - 164)
        net_send_buffer();
    net_used = std::min(net_used, NET_BUFFER_BYTES - NET_STATE_BYTES);
    const c_particle& p = pool.array[slot];
    UINT8* at = &net_buffer[(size_t)net_used];
    // The layout is shared with net_read_block() and state_record_finite(): marker, slot, id and
    // flags as words, then the coordinate at 16, speed at 20, position at 32, colour at 44, step
    // time at 60 and lifetime at 64. All three have to change together.
    put_word(at, NET_STATE);
    put_word(at + 4, static_cast<UINT32>(slot));
    put_word(at + 8, p.id);
    put_word(at + 12, p.flags);
    std::memcpy(at + 16, &p.color_map_coord, 4);
    std::memcpy(at + 20, p.speed, 12);
    std::memcpy(at + 32, p.pos, 12);
    std::memcpy(at + 44, p.color, 16);
    std::memcpy(at + 60, &p.step_time, 4);
    // The length of life is sent instead of the birth and death times, so the receiver can rebuild
    // both on its own clock.
    const FLOAT32 lifetime = p.time_death - p.time_birth;
    std::memcpy(at + 64, &lifetime, 4);
    net_used += NET_STATE_BYTES;
}

// Walks through a block record by record. A record cut short at the end stops the reading. One
// with a slot outside the pool or a value that is not finite is skipped at its full length, so the
// next one is still found.
void c_bdd_particle::net_read_block(const UINT8* data, INT32 length, FLOAT32 end)
{
    INT32 at = 0;
    while (length - at >= 4) {
        const UINT32 marker = get_word(data + at);
        if (marker == NET_STATE) {
            if (length - at < NET_STATE_BYTES)
                break;
            const INT32 slot = static_cast<INT32>(get_word(data + at + 4));
            if (slot >= 0 && slot < pool.size && state_record_finite(data + at)) {
                c_particle& p = pool.array[slot];
                const UINT8* b = data + at;
                p.id = get_word(b + 8);
                p.flags = get_word(b + 12);
                std::memcpy(&p.color_map_coord, b + 16, 4);
                std::memcpy(p.speed, b + 20, 12);
                std::memcpy(p.pos, b + 32, 12);
                std::memcpy(p.color, b + 44, 16);
                std::memcpy(&p.step_time, b + 60, 4);
                FLOAT32 lifetime = 0;
                std::memcpy(&lifetime, b + 64, 4);
                // The sender's step time is the age at the end of the step. With end at 10, a step
                // time of 0.03 and a lifetime of 2, the birth falls at 9.97 and the death at
                // 11.97.
                p.time_birth = end - p.step_time;
                p.time_death = p.time_birth + lifetime;
                p.life_inv = lifetime != 0 ? 1 / lifetime : FLOAT_BIG;
                std::memcpy(p.pos_draw, p.pos, sizeof p.pos);
            }
            at += NET_STATE_BYTES;
        } else if (marker == NET_KILL) {
            if (length - at < NET_KILL_BYTES)
                break;
            const INT32 slot = static_cast<INT32>(get_word(data + at + 4));
            if (slot >= 0 && slot < pool.size)
                pool.array[slot].flags &= ~c_particle::ALIVE;
            at += NET_KILL_BYTES;
        } else {
            report_bad_net_code();
            // After an unknown marker the reader moves on by one word and tries again, which lets
            // it find the next valid record in a damaged block.
            at += 4;
        }
    }
}

// ------------------------------------------------------------------ drawing

namespace {

// The colour node's colour, white without one.
void node_color(FLOAT32 out[4])
{
    out[0] = out[1] = out[2] = out[3] = 1;
    if (bdd_layer_service.color)
        bdd_layer_service.color(out);
}

// The pixel of the life image for a life fraction (its column) and
// colour-map coordinate (its row, from the top), clamped to the image; false
// when the image can not be read there (invalid, no pixels, or a format the
// pixel reader does not handle).
bool life_pixel(c_img_2d* img, FLOAT32 f, FLOAT32 coord, FLOAT32 out[4])
{
    if (img == nullptr || !img->is_valid("c_img_2d::get_color4r_from_uv_nearest") || img->data == nullptr)
        return false;
    return img->get_valid_color4r_from_uv_nearest(out, f, 1 - coord, true);
}

}  // namespace

// The particle's colour (steps of the colour computation) sent through the
// cache; false when its visibility sample hides it.
static void particle_colour(const c_bdd_particle& m, const c_particle& p, FLOAT32 t1, bool multiple)
{
    // When nothing asks for a colour per particle the GL colour is left as it is. Visibility and
    // the sort fade ask for one only when copies are drawn.
    const bool wanted = m.emission_image_use || m.render_life_color ||
                        (multiple && (m.visibility_ready || m.sort_alpha_scale != 0));
    if (!wanted)
        return;
    FLOAT32 c[4];
    node_color(c);
    if (m.emission_image_use) {
        // Under lighting the particle's colour replaces the node's; otherwise the two are
        // multiplied, so the node can still tint or fade the particles.
        const bool lit = bdd_layer_service.lighting_on && bdd_layer_service.lighting_on();
        if (lit)
            std::copy(p.color, p.color + 4, c);
        else
            vec4_mul(c, p.color, c);
    }
    if (m.visibility_ready) {
        FLOAT32 s[4] = {1, 1, 1, 1};
        // The drawn x and y choose the pixel, with y negated so that a higher particle reads a
        // smaller v.
        const FLOAT32 u = (p.pos_draw[0] - m.visibility_image_u) * m.visibility_image_u_factor;
        const FLOAT32 v = (-p.pos_draw[1] - m.visibility_image_v) * m.visibility_image_v_factor;
        if (m.visibility_img->is_valid("c_img_2d::get_color4r_from_uv_nearest")) {
            m.visibility_img->get_valid_color4r_from_uv_nearest(s, u, v, m.visibility_uv_clamped);
            if (s[3] <= 0)
                return;
            for (INT32 k = 0; k < 4; ++k)
                c[k] *= s[k];
        }
    }
    if (m.render_life_color) {
        const FLOAT32 f = std::clamp((t1 - p.time_birth) * p.life_inv, 0.f, 1.f);
        FLOAT32 px[4];
        if (m.life_image_ready && life_pixel(m.life_img, f, p.color_map_coord, px))
            for (INT32 k = 0; k < 4; ++k)
                c[k] *= px[k];
        // The fade over life applies to alpha even when there is no life image to read.
        c[3] *= envelope(f, m.render_life_color_ease_in, m.render_life_color_ease_out);
    }
    if (m.sort_alpha_scale != 0) {
        // Values before the start of the range count as 0. With a range of 10 to 20 and an ease-in
        // of 0.5, a sort value of 12 gives d = 0.2 and an alpha factor of 0.4.
        const FLOAT32 d = std::max(0.f, p.sort_value - m.sort_color_begin) * m.sort_alpha_scale;
        c[3] *= envelope(d, m.sort_color_ease_in, m.sort_color_ease_out);
    }
    GOL::color4fv_cached(c);
}

// The culling test: with "clipping" and the GL preference clipping_allow,
// only what the view camera sees is drawn.
static bool particle_visible(const c_bdd_particle& m, const FLOAT32* at, FLOAT32 radius)
{
    if (!m.clipping || !GOL::clipping_allow || bdd_layer_service.sphere_visible == nullptr)
        return true;
    return bdd_layer_service.sphere_visible(at, radius);
}

// The per-particle texture frame; inside a batch the batch ends, the frame
// is bound, and the batch begins again (binding is refused inside one).
static void particle_frame(const c_particle& p, GLenum batch)
{
    if (!bdd_tex_anim_step::active() || c_tex_anim::current == nullptr)
        return;
    if (batch != 0)
        qgl::glEnd();
    // The low eight bits of the id shift the animation, so particles show different frames and
    // each keeps its own shift. Ids 256 apart share the same one.
    bdd_tex_anim_step::load_and_bind_at(static_cast<FLOAT32>(p.id & 255u) * c_tex_anim::current->step_per_element);
    // Texture parameters belong to the bound texture, so they are set after the binding.
    if (bdd_layer_service.apply_tex_params_2d)
        bdd_layer_service.apply_tex_params_2d();
    if (batch != 0)
        qgl::glBegin(batch);
}

// Draws the particles as points, quads or lines, according to render_type 1, 2 or 0; another value
// draws nothing. Points and lines follow living order, while quads follow the sorted list.
void c_bdd_particle::draw_single()
{
    if (sort_render != 0 && sorted_for != sort_render)
        sort_living();
    const FLOAT32 t1 = static_cast<FLOAT32>(time_last + step_dt);
    auto scaled = [this](FLOAT32* out, const FLOAT32* q) {
        for (INT32 k = 0; k < 3; ++k)
            out[k] = render_scale_on ? q[k] * render_scale[k] : q[k];
    };
    if (render_type == 1) {
        qgl::glBegin(GL_POINTS);
        for (const c_particle* p : living) {
            FLOAT32 P[3];
            scaled(P, p->pos_draw);
            if (!particle_visible(*this, P, cull_radius))
                continue;
            particle_colour(*this, *p, t1, false);
            particle_frame(*p, GL_POINTS);
            qgl::glVertex3fv(P);
        }
        qgl::glEnd();
        return;
    }
    if (render_type == 2) {
        FLOAT32 corners[8] = {0, 1, 0, 0, 1, 1, 1, 0};
        if (draw_context.quad_corners)
            draw_context.quad_corners(corners);
        const bool tex = draw_has_tex_unit();
        const FLOAT32 m = render_min_size;
        qgl::glBegin(GL_QUADS);
        if (bdd_layer_service.wants_normals && bdd_layer_service.wants_normals())
            qgl::glNormal3f(0, 0, 1);
        const std::vector<c_particle*>& list = draw_list();
        // Corners 1, 2, 4, 3 of the table.
        const INT32 corner_order[4] = {0, 1, 3, 2};
        for (size_t i = 0; i < list.size(); ++i) {
            const c_particle& p = *list[i];
            FLOAT32 P[3];
            scaled(P, p.pos_draw);
            if (!particle_visible(*this, P, cull_radius))
                continue;
            particle_colour(*this, p, t1, false);
            FLOAT32 size[3];
            instance_size(i, t1, size);
            // Has to stand between two quads: it can end the batch and open a new one, and GL
            // drops a quad that is incomplete at glEnd.
            particle_frame(p, GL_QUADS);
            // Scales the quad by depth: z from -4 to 4 maps to 0 to 1, which is squared and then
            // lifted to the minimum size. With z = 0 and m = 0.2, 0.5 becomes 0.25 and then 0.25 *
            // 0.8 + 0.2 = 0.4.
            double q = std::clamp(static_cast<double>(P[2]) * 0.125 + 0.5, 0.0, 1.0);
            q = q * q * (1 - m) + m;
            // Width and angle come from bits of the id, so a particle keeps its look from frame to
            // frame with nothing stored. Bits 4 to 7 give a width factor from 0.125 to 1.0625 and
            // the low four bits an angle in 32nds of a turn. Id 37 gives a factor of 0.25 and 5 /
            // 32 of a turn.
            const FLOAT32 a = static_cast<FLOAT32>((((p.id >> 4) & 15u) * 0.0625 + 0.125) * q * size[0]);
            const FLOAT32 b = static_cast<FLOAT32>(q * size[1]);
            const INT32 idx = turn_index(static_cast<double>(p.id & 15u) * 0.03125);
            const FLOAT32 s = sin_index(idx), c = cos_index(idx);
            const FLOAT32 v[4][3] = {{P[0] - c * a + s * b, P[1] - s * a - c * b, P[2]},
                                     {P[0] + c * a + s * b, P[1] + s * a - c * b, P[2]},
                                     {P[0] + c * a - s * b, P[1] + s * a + c * b, P[2]},
                                     {P[0] - c * a - s * b, P[1] - s * a + c * b, P[2]}};
            for (INT32 k = 0; k < 4; ++k) {
                if (tex)
                    GOL::tex_coord_2fv(&corners[2 * corner_order[k]]);
                qgl::glVertex3fv(v[k]);
            }
        }
        qgl::glEnd();
        return;
    }
    if (render_type != 0)
        return;
    // Paired with the pop at the end, so that the line smoothing set here does not reach later
    // drawing. Both stand outside the glBegin and glEnd pair.
    GOL::c_attrib_stack::push();
    GOL::record_line_smooth(render_line_smooth);
    qgl::glBegin(GL_LINES);
    const FLOAT32 t0 = static_cast<FLOAT32>(time_last);
    for (const c_particle* p : living) {
        FLOAT32 tail[3], head[3];
        // The streak covers the part of the step given by render_aperture: 0.5 with a step time of
        // 0.04 and a speed of 10 is 0.2 long. Under a deformer the speed does not describe the
        // drawn path, so the difference of the two drawn positions is used.
        for (INT32 k = 0; k < 3; ++k)
            tail[k] = moved_by_deformer ? p->pos_draw[k] - render_aperture * (p->pos_draw[k] - p->pos_draw_prev[k])
                                        : p->pos_draw[k] - (render_aperture * p->step_time) * p->speed[k];
        scaled(tail, tail);
        scaled(head, p->pos_draw);
        if (!particle_visible(*this, tail, 0))
            continue;
        particle_colour(*this, *p, t1, false);
        qgl::glVertex3fv(tail);
        if (render_map_interp && render_life_color && !emission_image_use) {
            const FLOAT32 f0 = p->time_birth > t0 ? 0.f : std::clamp((t0 - p->time_birth) * p->life_inv, 0.f, 1.f);
            FLOAT32 c[4];
            node_color(c);
            FLOAT32 px[4];
            if (!life_image_ready) {
                c[3] *= envelope(f0, render_life_color_ease_in, render_life_color_ease_out);
                GOL::color4fv_cached(c);
            } else if (life_pixel(life_img, f0, p->color_map_coord, px)) {
                const bool lit = bdd_layer_service.lighting_on && bdd_layer_service.lighting_on();
                if (lit)
                    std::copy(px, px + 4, c);
                else
                    vec4_mul(c, px, c);
                GOL::color4fv_cached(c);
            }
            // A life image that can not be read gives the head no colour
            // of its own: it keeps its tail's.
        }
        qgl::glVertex3fv(head);
    }
    qgl::glEnd();
    GOL::c_attrib_stack::pop();
}

// Draws one copy of the multiple node's instance, or of the module's display list, per particle in
// drawing order. Copies that need a turn or use the list get a matrix of their own; the others
// hand their position straight to the node, which saves the matrix work.
void c_bdd_particle::draw_multiple()
{
    if (sort_render != 0 && sorted_for != sort_render)
        sort_living();
    const bdd_multiple_services& ms = bdd_multiple_service;
    void* node = ms.node ? ms.node() : nullptr;
    if (node == nullptr)
        return;
    const FLOAT32 t1 = static_cast<FLOAT32>(time_last + step_dt);
    const std::vector<c_particle*>& list = draw_list();
    // "Billboard" turns each copy toward the eye in its own matrix.
    const bool billboard = ms.alignment && ms.alignment(node) == MULTIPLE_ALIGN_BILLBOARD;
    const bool per_particle = rotate_freq != 0 || rotate_space_freq != 0 || rotate_id_factor != 0 || billboard;
    const bdd_layer_services& l = bdd_layer_service;
    const bool from_identity = l.layer_from_identity && l.layer_from_identity();
    FLOAT32 eye[3] = {0, 0, 0};
    // Without a known eye the direction used for billboards is simply the particle's position, as
    // if the eye stood at the origin.
    const bool eye_known = !from_identity && l.eye && l.eye(eye);
    for (size_t i = 0; i < list.size(); ++i) {
        const c_particle* p = list[i];
        FLOAT32 P[3];
        for (INT32 k = 0; k < 3; ++k)
            P[k] = render_scale_on ? p->pos_draw[k] * render_scale[k] : p->pos_draw[k];
        if (!particle_visible(*this, P, cull_radius))
            continue;
        particle_colour(*this, *p, t1, true);
        FLOAT32 size[3];
        instance_size(i, t1, size);
        particle_frame(*p, 0);
        // Without the module's list, the node draws the instance the
        // particle's id picks.
        if (!model_list_on && ms.select_instance)
            ms.select_instance(node, static_cast<INT32>(p->id));
        if (per_particle || model_list_on) {
            // The GL matrix and GOL's own are pushed together and popped together below. The
            // translation comes before the turns, so each copy turns about its own position and is
            // then drawn at zero.
            qgl::glPushMatrix();
            GOL::push_matrix();
            qgl::glTranslatef(P[0], P[1], P[2]);
            if (per_particle) {
                const INT32 ra = std::clamp(rotate_space_axe, 0, 2);
                // A sum in turns of a part for the position along one axis, a part for the id and
                // a part for the time. A rotate_freq of 0.5 at time 3 gives 1.5 turns, sent to GL
                // as 540 degrees.
                const FLOAT32 w = rotate_space_freq * p->pos_draw[ra] +
                                  (static_cast<FLOAT32>(p->id & 65535u) * rotate_id_factor + t1 * rotate_freq);
                if (w != 0)
                    qgl::glRotatef(w * 360, rotate_direction[0], rotate_direction[1], rotate_direction[2]);
            }
            const FLOAT32 zero[3] = {0, 0, 0};
            if (model_list_on) {
                if (billboard) {
                    FLOAT32 d[3] = {P[0], P[1], P[2]};
                    if (eye_known)
                        for (INT32 k = 0; k < 3; ++k)
                            d[k] -= eye[k];
                    FLOAT32 yaw = 0, pitch = 0;
                    marker_billboard_turns(d, &yaw, &pitch);
                    if (yaw != 0)
                        qgl::glRotatef(yaw * 360, 0, 1, 0);
                    if (pitch != 0)
                        qgl::glRotatef(pitch * 360, 0, 0, 1);
                }
                qgl::glScalef(size[0], size[1], size[2]);
                if (display_list != 0)
                    qgl::glCallList(display_list);
            } else if (ms.draw_instance_sized) {
                ms.draw_instance_sized(node, zero, size);
            } else if (ms.draw_instance) {
                ms.draw_instance(node, zero);
            }
            qgl::glPopMatrix();
            GOL::pop_matrix();
        } else if (ms.orients && ms.orients(node) && ms.draw_aligned) {
            FLOAT32 d[3];
            // Aligned copies point along the speed or, under a deformer, along the way the drawn
            // position has moved.
            for (INT32 k = 0; k < 3; ++k)
                d[k] = moved_by_deformer ? P[k] - p->pos_draw_prev[k] : p->speed[k];
            if (!moved_by_deformer) {
                const FLOAT32 len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                // A particle at rest gets a zero direction instead of 0 / 0.
                for (FLOAT32& c : d)
                    c = len > 0 ? c / len : 0.f;
            }
            FLOAT32 a1[3], a2[3];
            perpendicular_basis(d, a1, a2);
            ms.draw_aligned(node, P, size, a1, a2, d);
        } else if (ms.draw_instance_sized) {
            ms.draw_instance_sized(node, P, size);
        } else if (ms.draw_instance) {
            ms.draw_instance(node, P);
        }
        if (ms.next)
            ms.next(node, false);
    }
}
