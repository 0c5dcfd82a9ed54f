// The boid module's drawing (c_bdd_boid in simulation_modules.h): the flock
// as copies of the layer's multiple node (instance and texture frame by the
// boid's id, oriented along its last move), or by itself as circles, points
// and trails with the simulation's forces as wire frames before or after
// them, and the speed lines of the point normals. Buffers are filled in the
// shared scratch arrays of the 3D primitives and drawn through vertex arrays
// while the GL layer avoids vertex calls. View thread, GL context current.
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/img_bank.h"
#include "bdd/simulation/boid_draw.h"
#include "bdd/simulation/boids.h"
#include "bdd/simulation/master_boid.h"
#include "bdd/simulation/simulation_modules.h"
#include "draw/curves.h"
#include "draw/grid.h"
#include "draw/prim_base.h"
#include "draw/shapes.h"
#include "draw/spheres.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/tex/tex_helpers.h"
#include "gol/tex/texturing.h"
#include "image/bind_img.h"
#include "image/img_2d.h"

namespace {

// The squared-speed threshold of the drawing filter (-42: none).
FLOAT32 speed_threshold(const c_bdd_boid& m)
{
    return m.draw_speed_min_active && m.draw_speed_min > 0 ? m.draw_speed_min * m.draw_speed_min : -42.f;
}

// Only the records that moved in the last step are drawn as forces.
bool drawable(const c_boid* b)
{
    return b != nullptr && (b->flags & BOID_MOVED) != 0;
}

// body(i) for i in 0 .. count - 1, on the pool when parallel and there is
// more than one; each body writes its own slot only.
template <class F>
void each_boid(INT32 count, bool parallel, const F& body)
{
    if (parallel && count > 1) {
        tbb::parallel_for(0, count, [&](INT32 i) { body(i); });
        return;
    }
    for (INT32 i = 0; i < count; ++i)
        body(i);
}

// The drawn boids: nb_draw entries of the drawn array.
INT32 drawn_count(const c_bdd_boid& m)
{
    return std::min(m.boids.nb_draw, (INT32)m.boids.drawn.size());
}

// Room for count vertices in the shared 3D scratch array; null when it
// could not grow.
FLOAT32* scratch(INT32 count)
{
    return count > 0 && prim_scratch_3d.room((UINT32)count) ? prim_scratch_3d.vertex : nullptr;
}

// One vertex per drawn boid (filter passed) into the scratch, by fill(b,
// out); the count written. Without the filter every slot is written, in
// parallel when the set allows it.
template <class F>
INT32 fill_per_boid(const c_bdd_boid& m, INT32 n, INT32 per_boid, FLOAT32 threshold, const F& fill)
{
    FLOAT32* v = scratch(n * per_boid);
    if (v == nullptr)
        return 0;
    if (threshold < 0) {
        each_boid(n, m.boids.parallel_used, [&](INT32 i) { fill(m.boids.drawn[(size_t)i], v + (size_t)i * 3 * per_boid); });
        return n;
    }
    INT32 k = 0;
    for (INT32 i = 0; i < n; ++i) {
        const c_boid* b = m.boids.drawn[(size_t)i];
        if (b->speed_eff_sq > threshold)
            fill(b, v + (size_t)(k++) * 3 * per_boid);
    }
    return k;
}

void send_color(const FLOAT32* c)
{
    GOL::set_color(c[0], c[1], c[2], c[3]);
}

// Whether the master's three-valued switch lets a module's own switch draw.
bool master_allows(INT32 master, bool own)
{
    return master == MASTER_BOID_DRAW_FORCE || (master == MASTER_BOID_DRAW_ALLOW && own);
}

// The net's image: the 2D bank's image at the bind (-1: current), read
// from the bank's file list when the slot has none yet; null unless it is
// a loaded image.
c_img_2d* net_image(INT32 bind)
{
    c_bind_img<c_img_2d>* bank = bdd_img_bank;
    if (bank == nullptr)
        return nullptr;
    // Asked every frame: a bind outside the bank is told by the bank's own
    // lines (the print layer counts their repeats) and gives no image.
    if (!bank->is_index_valid(bind))
        return nullptr;
    const INT32 wanted = bind == -1 ? bank->get_index_cur() : bind;
    const INT32 index = bank->get_index_valid(bind);
    if (index != wanted)
        return nullptr;
    c_img_2d* image = bank->img_at_loaded(index);
    if (image == nullptr || image->data == nullptr || image->width <= 0 || image->height <= 0)
        return nullptr;
    return image;
}

// The image's nearest pixel at (u, v) into out; out is left as it is when
// the image cannot give one.
void image_color(c_img_2d* image, FLOAT32 out[4], FLOAT32 u, FLOAT32 v)
{
    c_img_2d::get_color4r_from_uv_nearest(image, out, u, v, false);
}

// Restores the GL colour record after a colour array: GL's current colour
// is then unknown, so the next colour is sent.
void forget_color()
{
    for (FLOAT32& c : GOL::color_shadow)
        c = -1;
}

}  // namespace

void c_bdd_boid::draw_single()
{
    const INT32 n = drawn_count(*this);
    if (n < 1)
        return;
    const FLOAT32 threshold = speed_threshold(*this);
    const bool forces = draw_force && g_master_boid.draw_force;
    if (forces && !draw_force_after)
        draw_forces();
    if (draw_circle)
        draw_circles();
    if (draw_point) {
        const INT32 k = fill_per_boid(*this, n, 1, threshold, [](const c_boid* b, FLOAT32* out) {
            std::copy(b->pos_draw, b->pos_draw + 3, out);
        });
        prim_scratch_3d.draw(GL_POINTS, (UINT32)k);
    }
    if (draw_line) {
        // The level records and switches off the unit's texturing, and puts
        // it back on pop.
        GOL::c_attrib_stack::push();
        const INT32 k = fill_per_boid(*this, n, 2, threshold, [](const c_boid* b, FLOAT32* out) {
            std::copy(b->pos_draw_prev, b->pos_draw_prev + 3, out);
            std::copy(b->pos_draw, b->pos_draw + 3, out + 3);
        });
        prim_scratch_3d.draw(GL_LINES, (UINT32)(2 * k));
        GOL::c_attrib_stack::pop();
    }
    if (forces && draw_force_after)
        draw_forces();
}

void c_bdd_boid::draw_circles()
{
    const INT32 n = drawn_count(*this);
    const bdd_layer_services& l = bdd_layer_service;
    const FLOAT32 resolution = l.resolution != nullptr ? l.resolution() : 1.f;
    const INT32 segments = (INT32)(resolution * 12);
    const INT32 axis = boids.axis_1d;
    const FLOAT32 width = diameter * scale_out[boids.axes_2d[0]];
    const FLOAT32 height = diameter * scale_out[boids.axes_2d[1]];
    for (INT32 i = 0; i < n; ++i)
        draw_ellipse_axis(boids.drawn[(size_t)i]->pos_draw, width, height, axis, GL_POLYGON, segments);
}

void c_bdd_boid::draw_normal_point(FLOAT32 length)
{
    const INT32 n = drawn_count(*this);
    const INT32 k = fill_per_boid(*this, std::max(n, 0), 2, -42.f, [&](const c_boid* b, FLOAT32* out) {
        for (INT32 a = 0; a < 3; ++a) {
            out[a] = b->pos_draw[a];
            out[3 + a] = b->pos_draw[a] + length * scale_out[a] * b->speed[a];
        }
    });
    prim_scratch_3d.draw(GL_LINES, (UINT32)(2 * k));
}

void c_bdd_boid::draw_forces()
{
    GOL::c_attrib_stack::push();
    GOL::state_cache_rec& cache = GOL::state_cache;
    if (cache.polygon_mode_front != GL_LINE || cache.polygon_mode_back != GL_LINE) {
        GOL::push_restore_polygon_mode_front_back(cache.polygon_mode_front, cache.polygon_mode_back);
        qgl::glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        cache.polygon_mode_front = cache.polygon_mode_back = GL_LINE;
    }
    const master_boid_settings& master = g_master_boid;
    // Target.
    const c_influence& target = boids.target;
    if (boids.target_active && target.draw) {
        const FLOAT32* p = target.position;
        draw_cross_3d_at(p[0], p[1], p[2], target.influence);
        for (const FLOAT32 radius : {target.radius_internal, target.radius_external}) {
            const FLOAT32 d = 2 * radius;
            if (!(d > 0))
                continue;
            if (target.shape == INFLUENCE_LINE) {
                const FLOAT32 size[3] = {d, d, 256};
                draw_band_axis(size, p, std::clamp(target.axe, 0, 2));
            } else {
                const FLOAT32 size[3] = {d, d, d};
                draw_sphere_ui_at(size, p);
            }
        }
    }
    // Living box.
    if (master.box_draw_force || (boids.box_active && box_draw && master.box_draw)) {
        const FLOAT32* c = boids.box_center;
        const FLOAT32 f = boids.box_size_factor;
        if (boids.box_sphere) {
            const FLOAT32 size[3] = {f, f, f};
            draw_sphere_ui_at(size, c);
        } else {
            const FLOAT32 h[3] = {0.5f * f * boids.box_size[0], 0.5f * f * boids.box_size[1],
                                  0.5f * f * boids.box_size[2]};
            draw_box(c[0] - h[0], c[1] - h[1], c[2] - h[2], c[0] + h[0], c[1] + h[1], c[2] + h[2]);
        }
    }
    const INT32 n = drawn_count(*this);
    if (n >= 1) {
        if (repulse_draw_box) {
            const sim_range range("Box size Draw");
            GOL::set_color(1, 0, 0, 0.2f);
            for (INT32 i = 0; i < n; ++i) {
                const c_boid* b = boids.drawn[(size_t)i];
                const FLOAT32* p = b->pos_draw;
                const FLOAT32 h[3] = {0.5f * b->box_size[0], 0.5f * b->box_size[1], 0.5f * b->box_size[2]};
                draw_box(p[0] - h[0], p[1] - h[1], p[2] - h[2], p[0] + h[0], p[1] + h[1], p[2] + h[2]);
            }
        }
        if (boids.repulse_eff > 0) {
            // Lines along the repulsion of the last step.
            if (master_allows(master.repulse_draw, repulse_draw)) {
                const sim_range range("Repulse Draw");
                send_color(repulse_color);
                const FLOAT32 k = (FLOAT32)(repulse_draw_factor * boids.repulse_influence * boids.dt * boids.dt);
                const INT32 count = fill_per_boid(*this, n, 2, -42.f, [&](const c_boid* b, FLOAT32* out) {
                    if (!drawable(b)) {
                        std::fill(out, out + 6, 0.f);
                        return;
                    }
                    for (INT32 a = 0; a < 3; ++a) {
                        out[a] = b->pos_draw[a];
                        out[3 + a] = b->pos_draw[a] + k * scale_out[a] * b->repulse_force[a];
                    }
                });
                prim_scratch_3d.draw(GL_LINES, (UINT32)(2 * count));
            }
            // The reach of each repulsing boid, as a 12-segment loop in
            // the drawing plane.
            if (repulse_circle_draw) {
                const sim_range range("Repulse Draw");
                send_color(repulse_color);
                const FLOAT32 d = 2 * master.distance_scale * boids.repulse_distance * master.repulse_distance_scale;
                const FLOAT32 width = d * scale_out[boids.axes_2d[0]];
                const FLOAT32 height = d * scale_out[boids.axes_2d[1]];
                for (INT32 i = 0; i < n; ++i) {
                    const c_boid* b = boids.drawn[(size_t)i];
                    if (b->repulse_nb != 0)
                        draw_ellipse_axis(b->pos_draw, width, height, boids.axis_1d, GL_LINE_LOOP, 12);
                }
            }
        }
        if (net_draw) {
            const sim_range range("Repulse Net Draw");
            draw_net();
        }
        if (master.flocking_draw == MASTER_BOID_DRAW_FORCE ||
            (master.flocking_draw == MASTER_BOID_DRAW_ALLOW && flocking_draw && boids.flocking_eff > 0)) {
            const sim_range range("Flock Draw");
            send_color(flocking_color);
            const FLOAT32 k = flocking_draw_factor * boids.flocking_influence;
            FLOAT32* v = scratch(2 * n);
            INT32 count = 0;
            for (INT32 i = 0; v != nullptr && i < n; ++i) {
                const c_boid* b = boids.drawn[(size_t)i];
                if (b->flocking_nb == 0)
                    continue;
                FLOAT32* out = v + 6 * (size_t)count++;
                for (INT32 a = 0; a < 3; ++a) {
                    out[a] = b->pos_draw[a];
                    out[3 + a] = b->pos_draw[a] + k * (scale_out[a] * b->flocking_sum[a] - b->pos_draw[a]);
                }
            }
            prim_scratch_3d.draw(GL_LINES, (UINT32)(2 * count));
        }
        if (master.steering_draw == MASTER_BOID_DRAW_FORCE ||
            (master.steering_draw == MASTER_BOID_DRAW_ALLOW && steering_draw && boids.steering_eff > 0)) {
            const sim_range range("Steer Draw");
            send_color(steering_color);
            FLOAT32* v = scratch(2 * n);
            INT32 count = 0;
            for (INT32 i = 0; v != nullptr && i < n; ++i) {
                const c_boid* b = boids.drawn[(size_t)i];
                if (b->steering_nb == 0)
                    continue;
                FLOAT32* out = v + 6 * (size_t)count++;
                for (INT32 a = 0; a < 3; ++a) {
                    out[a] = b->pos_draw[a];
                    out[3 + a] = b->pos_draw[a] + steering_draw_factor * scale_out[a] * b->steering_sum[a];
                }
            }
            prim_scratch_3d.draw(GL_LINES, (UINT32)(2 * count));
        }
    }
    GOL::c_attrib_stack::pop();
}

void c_bdd_boid::draw_net()
{
    // The base colour, and the image that colours the pairs by their ratio.
    FLOAT32 base[4];
    c_img_2d* image = nullptr;
    if (repulse_net_color_define) {
        std::copy(repulse_net_color, repulse_net_color + 4, base);
        if (repulse_net_image)
            image = net_image(repulse_net_image_bind);
    } else if (bdd_layer_service.color == nullptr || !bdd_layer_service.color(base)) {
        std::copy(GOL::color_shadow, GOL::color_shadow + 4, base);
    }
    // The fade: full below m, to nothing at c.
    FLOAT32 c = 1, m = 0, g = -1;
    if (repulse_net_ease) {
        c = 1 - repulse_net_ease_in;
        m = 1 - repulse_net_ease_out;
        g = m == c ? 3.4028235e38f : 1 / (m - c);
    }
    const INT32 pairs = std::max(0, std::min({boids.contact_nb, boids.contact_capacity, (INT32)boids.contacts.size()}));
    const FLOAT32 u0 = repulse_net_image_u_begin, uf = repulse_net_image_u_factor, v0 = repulse_net_image_v_begin;
    if (GOL::vertex_call_avoid) {
        // Pairs are written one after the other, only those drawn: a slot
        // per pair would draw the pairs beyond c (at alpha 0, which shows
        // while blending is off).
        FLOAT32* v = scratch(2 * pairs);
        prim_scratch_3d.alloc_color_low((UINT32)(8 * std::max(pairs, 1)));
        FLOAT32* colors = prim_scratch_3d.color;
        if (v == nullptr || colors == nullptr || prim_scratch_3d.color_nb_max < (UINT32)(8 * pairs))
            return;
        INT32 k = 0;
        for (INT32 i = 0; i < pairs; ++i) {
            const c_boid_contact& pair = boids.contacts[(size_t)i];
            const FLOAT32 r = pair.ratio;
            if (!drawable(pair.a) || !drawable(pair.b) || !(r <= c))
                continue;
            FLOAT32 col[4] = {base[0], base[1], base[2], base[3]};
            if (r >= m) {
                const FLOAT32 t = (r - c) * g;
                if (image != nullptr)
                    image_color(image, col, u0 + uf * (1 - t), v0);
                col[3] *= t;
            } else if (image != nullptr) {
                image_color(image, col, u0, v0);
            }
            FLOAT32* out = v + 6 * (size_t)k;
            std::copy(pair.a->pos_draw, pair.a->pos_draw + 3, out);
            std::copy(pair.b->pos_draw, pair.b->pos_draw + 3, out + 3);
            FLOAT32* oc = colors + 8 * (size_t)k;
            std::copy(col, col + 4, oc);
            std::copy(col, col + 4, oc + 4);
            k++;
        }
        if (k == 0)
            return;
        qgl::glEnableClientState(GL_COLOR_ARRAY);
        qgl::glColorPointer(4, GL_FLOAT, 0, colors);
        prim_scratch_3d.draw(GL_LINES, (UINT32)(2 * k));
        qgl::glDisableClientState(GL_COLOR_ARRAY);
        forget_color();
        return;
    }
    // Immediate mode: the pairs strictly below c.
    static std::vector<FLOAT32> points, colors;
    points.clear();
    colors.clear();
    for (INT32 i = 0; i < pairs; ++i) {
        const c_boid_contact& pair = boids.contacts[(size_t)i];
        const FLOAT32 r = pair.ratio;
        if (!drawable(pair.a) || !drawable(pair.b) || !(r < c))
            continue;
        FLOAT32 col[4] = {base[0], base[1], base[2], base[3]};
        if (image != nullptr)
            image_color(image, col, u0 + uf * (1 - r), v0);
        if (r >= m)
            col[3] *= (r - c) * g;
        points.insert(points.end(), pair.a->pos_draw, pair.a->pos_draw + 3);
        points.insert(points.end(), pair.b->pos_draw, pair.b->pos_draw + 3);
        colors.insert(colors.end(), col, col + 4);
        colors.insert(colors.end(), col, col + 4);
    }
    boid_draw_colored_lines(points.data(), colors.data(), (INT32)(points.size() / 3));
}

void c_bdd_boid::draw_multiple()
{
    const INT32 n = drawn_count(*this);
    if (n < 1)
        return;
    const FLOAT32 threshold = speed_threshold(*this);
    const bdd_multiple_services& ms = bdd_multiple_service;
    void* node = ms.node != nullptr ? ms.node() : nullptr;
    if (node == nullptr)
        return;
    if (ms.set_grid)
        ms.set_grid(node, bdd_multiple_grid_row(n));
    FLOAT32 size[3] = {1, 1, 1};
    INT32 axis = 1;
    if (ms.sizes)
        ms.sizes(node, size, &axis);
    const INT32 alignment = ms.alignment != nullptr ? ms.alignment(node) : 0;
    const bool oriented = alignment >= 1 && alignment <= 3 && ms.draw_aligned != nullptr;
    // The texture animation gives each boid the frame of its id, its bank
    // image read and uploaded when it is not on the texture yet.
    const bool animated = bdd_tex_anim_step::active() && c_tex_anim::current != nullptr;
    const FLOAT32 frame_step = animated ? c_tex_anim::current->step_per_element : 0.f;
    for (INT32 i = 0; i < n; ++i) {
        const c_boid* b = boids.drawn[(size_t)i];
        if (!(b->speed_eff_sq > threshold))
            continue;
        const INT32 id = (INT32)(b->id & 0xFFFFFFu);
        if (ms.select_instance)
            ms.select_instance(node, id);
        if (animated) {
            bdd_tex_anim_step::load_and_bind_at((FLOAT32)id * frame_step);
            if (bdd_layer_service.apply_tex_params_2d)
                bdd_layer_service.apply_tex_params_2d();
        }
        if (!oriented) {
            if (ms.draw_instance)
                ms.draw_instance(node, b->pos_draw);
            continue;
        }
        FLOAT32 d[3], a1[3], a2[3];
        move_frame(b, alignment, d, a1, a2);
        ms.draw_aligned(node, b->pos_draw, size, a1, a2, d);
    }
}

void c_bdd_boid::move_frame(const c_boid* b, INT32 alignment, FLOAT32 direction[3], FLOAT32 a[3], FLOAT32 bv[3])
{
    auto normalize = [](FLOAT32* v) {
        const FLOAT32 l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (INT32 k = 0; k < 3; ++k)
            v[k] = l > 0 ? v[k] / l : 0.f;
    };
    FLOAT32* d = direction;
    for (INT32 k = 0; k < 3; ++k)
        d[k] = b->pos_draw[k] - b->pos_draw_prev[k];
    normalize(d);
    const bool normal = alignment == 1;
    if (normal ? (d[0] == 0 && d[2] == 0) : (d[0] == 0 && d[1] == 0)) {
        const FLOAT32 fa[2][3] = {{0, 0, 1}, {1, 0, 0}};
        const FLOAT32 fb[2][3] = {{1, 0, 0}, {0, 1, 0}};
        std::copy(fa[normal ? 0 : 1], fa[normal ? 0 : 1] + 3, a);
        std::copy(fb[normal ? 0 : 1], fb[normal ? 0 : 1] + 3, bv);
        return;
    }
    if (normal) {
        bv[0] = -d[2];
        bv[1] = 0;
        bv[2] = d[0];
    } else {
        bv[0] = d[1];
        bv[1] = -d[0];
        bv[2] = 0;
    }
    normalize(bv);
    a[0] = bv[1] * d[2] - bv[2] * d[1];
    a[1] = bv[2] * d[0] - bv[0] * d[2];
    a[2] = bv[0] * d[1] - bv[1] * d[0];
    normalize(a);
}
