// The particle module's emission (point_modules.h): particles queued by
// scripts and emitted at the next update, their motion, their random pick
// and their drawing; and the boxes module's point lookup. View thread only.
#include <cmath>

#include "bdd/point/point_modules.h"
#include "gol/core/gl_dispatch.h"

void c_bdd_particle::add_particle_at(const FLOAT32* offset)
{
    pending += 1;
    offsets.push_back(offset ? offset[0] : 0.f);
    offsets.push_back(offset ? offset[1] : 0.f);
    offsets.push_back(offset ? offset[2] : 0.f);
}

void c_bdd_particle::update()
{
    // Motion first, so that new particles start where they are placed.
    for (particle& p : particles)
        for (INT32 a = 0; a < 3; ++a)
            p.pos[a] += p.speed[a];
    pending += emit_per_frame;
    while (pending >= 1) {
        pending -= 1;
        particle p;  // placed at the origin, zero speed
        if (offsets.size() >= 3) {
            // The last offset queued goes first.
            for (INT32 a = 2; a >= 0; --a) {
                p.pos[a] += offsets.back();
                offsets.pop_back();
            }
        }
        particles.push_back(p);
    }
    pending = 0;
}

FLOAT32* c_bdd_particle::get_point_pt(INT32 index)
{
    if (index < 0 || index >= (INT32)particles.size())
        return nullptr;
    return particles[(size_t)index].pos;
}

bool c_bdd_particle::get_random_point_and_speed(FLOAT32* xyz, FLOAT32* speed, FLOAT32 time)
{
    if (particles.empty()) {
        for (INT32 a = 0; a < 3; ++a)
            xyz[a] = speed[a] = 0;
        return false;
    }
    random_state ^= random_state << 13;
    random_state ^= random_state >> 17;
    random_state ^= random_state << 5;
    const particle& p = particles[random_state % particles.size()];
    // Moved along its speed by the fraction of a frame the time gives.
    const FLOAT32 f = time - std::floor(time);
    for (INT32 a = 0; a < 3; ++a) {
        xyz[a] = p.pos[a] + p.speed[a] * f;
        speed[a] = p.speed[a];
    }
    return true;
}

void c_bdd_particle::draw_single()
{
    if (particles.empty())
        return;
    qgl::glPointSize(6);
    qgl::glBegin(GL_POINTS);
    for (const particle& p : particles)
        qgl::glVertex3f(p.pos[0], p.pos[1], p.pos[2]);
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
