// The particle module's pool and emission (point_modules.h): particles
// queued by scripts and born in free slots at the next update, their motion,
// the drawing order, their random pick and their drawing; and the boxes
// module's point lookup. View thread only.
#include <algorithm>
#include <cmath>

#include "bdd/point/point_helpers.h"
#include "bdd/point/point_modules.h"
#include "gol/core/gl_dispatch.h"

void c_bdd_particle::add_particle_at(const FLOAT32* offset)
{
    pending += 1;
    offsets.push_back(offset ? offset[0] : 0.f);
    offsets.push_back(offset ? offset[1] : 0.f);
    offsets.push_back(offset ? offset[2] : 0.f);
}

bool c_bdd_particle::alloc_pool(INT32 count)
{
    if (pool.array != nullptr)
        return true;
    if (!pool.alloc(count))
        return false;
    living.clear();
    living.reserve(static_cast<size_t>(count));
    sorted.clear();
    nb_alive = 0;
    nb_allocated = count;
    return true;
}

void c_bdd_particle::free_pool()
{
    living.clear();
    sorted.clear();
    pool.dealloc();
    nb_alive = 0;
}

namespace {

// The view's depth row and eye position; without a view camera the eye
// sits at the origin looking down -z (the identity view).
void view_of_camera(FLOAT32 depth_row[4], FLOAT32 eye[3])
{
    const FLOAT32 identity_row[4] = {0, 0, 1, 0};
    if (bdd_layer_service.view_depth_row == nullptr || !bdd_layer_service.view_depth_row(depth_row))
        std::copy(identity_row, identity_row + 4, depth_row);
    if (bdd_layer_service.eye == nullptr || !bdd_layer_service.eye(eye))
        eye[0] = eye[1] = eye[2] = 0;
}

}  // namespace

void c_bdd_particle::update()
{
    if (pool.array == nullptr && !alloc_pool(std::max(nb_max, nb_allocated))) {
        // No slot to give: the queue waits for a later update.
        return;
    }
    const INT32 active = std::min(nb_max, pool.size);
    // Motion first, so that new particles start where they are placed.
    for (c_particle* p : living)
        for (INT32 a = 0; a < 3; ++a) {
            p->pos_prev[a] = p->pos[a];
            p->pos_draw_prev[a] = p->pos_draw[a];
            p->speed_prev[a] = p->speed[a];
            p->pos[a] += p->speed[a];
            p->pos_draw[a] = p->pos[a];
        }
    pending += emit_per_frame;
    // Births, in the free slots in use from the first one.
    for (INT32 i = 0; i < active && pending >= 1; ++i) {
        c_particle& p = pool.array[i];
        if (p.alive())
            continue;
        pending -= 1;
        p = c_particle{};
        p.flags = c_particle::ALIVE;
        p.id = static_cast<UINT32>(++id_counter);
        if (offsets.size() >= 3) {
            // The last offset queued goes first.
            for (INT32 a = 2; a >= 0; --a) {
                p.pos[a] = offsets.back();
                offsets.pop_back();
            }
        }
        std::copy(p.pos, p.pos + 3, p.pos_draw);
        ++nb_alive;
    }
    // What found no free slot is dropped.
    pending = 0;
    offsets.clear();
    living.clear();
    for (INT32 i = 0; i < active; ++i)
        if (pool.array[i].alive())
            living.push_back(&pool.array[i]);

    sorted.clear();
    if (sort_render == PARTICLE_SORT_NO || living.empty())
        return;
    std::vector<FLOAT32> positions(living.size() * 3);
    std::vector<INT32> order(living.size());
    for (size_t i = 0; i < living.size(); ++i) {
        std::copy(living[i]->pos_draw, living[i]->pos_draw + 3, positions.begin() + static_cast<ptrdiff_t>(3 * i));
        order[i] = static_cast<INT32>(i);
    }
    FLOAT32 depth_row[4], eye[3];
    view_of_camera(depth_row, eye);
    if (!particle_depth_sort(sort_render, positions.data(), order, depth_row, eye, &sort_min, &sort_max)) {
        // An order the sort does not know: drawn as they live.
        sorted = living;
        return;
    }
    for (INT32 i : order)
        sorted.push_back(living[static_cast<size_t>(i)]);
    // The keys again, kept with the particles for the drawing.
    const bool depth = sort_render == PARTICLE_SORT_DEPTH || sort_render == PARTICLE_SORT_DEPTH_FRONT_TO_BACK;
    for (c_particle* p : sorted) {
        const FLOAT32* q = p->pos_draw;
        if (depth) {
            p->sort_value = q[0] * depth_row[0] + q[1] * depth_row[1] + q[2] * depth_row[2] + depth_row[3];
        } else {
            const FLOAT32 d[3] = {q[0] - eye[0], q[1] - eye[1], q[2] - eye[2]};
            p->sort_value = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
    }
}

FLOAT32* c_bdd_particle::get_point_pt(INT32 index)
{
    const std::vector<c_particle*>& list = draw_list();
    if (index < 0 || index >= (INT32)list.size())
        return nullptr;
    return list[(size_t)index]->pos_draw;
}

bool c_bdd_particle::get_random_point_and_speed(FLOAT32* xyz, FLOAT32* speed, FLOAT32 time)
{
    const std::vector<c_particle*>& list = draw_list();
    if (list.empty()) {
        for (INT32 a = 0; a < 3; ++a)
            xyz[a] = speed[a] = 0;
        return false;
    }
    random_state ^= random_state << 13;
    random_state ^= random_state >> 17;
    random_state ^= random_state << 5;
    const c_particle& p = *list[random_state % list.size()];
    // Moved along its speed by the fraction of a frame the time gives.
    const FLOAT32 f = time - std::floor(time);
    for (INT32 a = 0; a < 3; ++a) {
        xyz[a] = p.pos_draw[a] + p.speed[a] * f;
        speed[a] = p.speed[a];
    }
    return true;
}

void c_bdd_particle::draw_single()
{
    const std::vector<c_particle*>& list = draw_list();
    if (list.empty())
        return;
    qgl::glPointSize(6);
    qgl::glBegin(GL_POINTS);
    for (const c_particle* p : list)
        qgl::glVertex3f(p->pos_draw[0], p->pos_draw[1], p->pos_draw[2]);
    qgl::glEnd();
    qgl::glPointSize(1);
}

INT32 c_bdd_boxes::get_control_id_from_xy(FLOAT32 x, FLOAT32 y, FLOAT32 z) const
{
    const INT32 last = box_last < 15 ? box_last : 15;
    for (INT32 i = box_first < 0 ? 0 : box_first; i <= last; ++i) {
        const box& b = boxes[i];
        if (!b.enabled[0] || !b.enabled[1])
            continue;
        const bool in_x = x >= b.min[0] && x <= b.max[0];
        const bool in_y = y >= b.min[1] && y <= b.max[1];
        const bool in_z = z >= b.min[2] && z <= b.max[2];
        if (b.kind == 3 ? in_x : b.kind == 5 ? in_y : (in_x && in_y && in_z))
            return i;
    }
    return -1;
}
