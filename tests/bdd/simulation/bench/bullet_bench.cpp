// The physics module's step (c_bdd_bullet::update: the clock, the world's
// step of one 1/60 s substep, then every record's pose, axis and angle,
// matrix and size refreshed and its body kept awake) beside a bare
// btDiscreteDynamicsWorld built from the parts the module builds by
// default (the soft-and-rigid collision configuration, the collision
// dispatcher, the 16-bit axis sweep over +-1000 and the multibody
// constraint solver), with the same bodies (unit boxes of mass 1 that never
// sleep, as the module's, on a static ground box) and each body's OpenGL
// matrix read after the step, as a program drawing them would. The module
// runs its default world (the multibody world) and the plain discrete
// world (world kind 0). From 100 to 1600 boxes (doubling), dropped in
// columns of four onto the ground. A program, not a test: interleaved pairs
// of samples on one pinned core (thread time), each the first second (60
// steps) of a world built afresh (the build is not timed), medians and
// interquartile ranges, the load at both ends.
// Run: build/bullet_bench [pairs, default 15] [steps a sample, default 60]
//                         [multibody | discrete: only the rows of that world]
// QVK_BENCH_CPU=N pins to core N.
#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Featherstone/btMultiBodyConstraintSolver.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "bdd/simulation/bdd_bullet.h"
#include "common/bench_pairs.h"
#include "object/obj_ui.h"
#include "object/root.h"

namespace {

constexpr double DT = 1.0 / 60.0;
constexpr FLOAT32 GRAVITY = 9.81f;

// Where box i of n starts: columns of four on a square grid 1.5 apart, a
// space of 0.05 between the boxes of a column, each turned a little about y.
struct place {
    FLOAT32 x, y, z, yaw;
};

place place_of(INT32 i, INT32 n)
{
    const INT32 columns = std::max(1, (n + 3) / 4);
    const INT32 side = (INT32)std::ceil(std::sqrt((double)columns));
    const INT32 column = i / 4, level = i % 4;
    place p;
    p.x = (FLOAT32)(column % side - side / 2) * 1.5f;
    p.z = (FLOAT32)(column / side - side / 2) * 1.5f;
    p.y = 0.55f + 1.05f * (FLOAT32)level;
    p.yaw = 0.15f * (FLOAT32)((i * 7) % 11 - 5);
    return p;
}

void frame()
{
    ::time_last = clock_time;
    clock_time += DT;
}

// ---------------------------------------------------------------- ours

// The module's world rebuilt with `world_kind`, the ground and n boxes made
// and added as a script makes them.
struct ours {
    c_bdd_bullet* m = nullptr;
    ours() { m = c_obj_ui::obj_new<c_bdd_bullet>(c_root::root); }
    ~ours() { delete m; }
    ours(const ours&) = delete;
    ours& operator=(const ours&) = delete;
    void build(INT32 n, INT32 world_kind)
    {
        m->world_kind = world_kind;
        m->rebuild();
        m->set_gravity(0, GRAVITY, 0);
        const FLOAT32 zero[3] = {0, 0, 0};
        const INT32 ground_shape = m->create_box_shape(200, 1, 200);
        const INT32 ground_at = m->create_transform(0, -0.5f, 0);
        const INT32 ground = m->create_rigid_body(0, ground_at, ground_shape, c_bdd_bullet::SHAPE_BOX, zero);
        m->add_object(0, m->transform_at(ground_at), m->body_at(ground), m->shape_at(c_bdd_bullet::SHAPE_BOX, ground_shape),
                      c_bdd_bullet::SHAPE_BOX);
        const INT32 box_shape = m->create_box_shape(1, 1, 1);
        for (INT32 i = 0; i < n; ++i) {
            const place p = place_of(i, n);
            const INT32 t = m->create_transform(p.x, p.y, p.z);
            m->transform_at(t)->setRotation(btQuaternion(btVector3(0, 1, 0), p.yaw));
            const INT32 b = m->create_rigid_body(1, t, box_shape, c_bdd_bullet::SHAPE_BOX, zero);
            m->add_object(1, m->transform_at(t), m->body_at(b), m->shape_at(c_bdd_bullet::SHAPE_BOX, box_shape),
                          c_bdd_bullet::SHAPE_BOX);
        }
        frame();
        m->last_time = clock_time;  // the next update steps one frame
    }
    void run(INT32 steps)
    {
        for (INT32 s = 0; s < steps; ++s) {
            frame();
            m->update();
        }
    }
    // The height of the first box.
    FLOAT32 first_height() const
    {
        auto it = m->records.begin();
        return ++it == m->records.end() ? 0.f : it->second->position[1];
    }
};

// ---------------------------------------------------------------- bare

struct bare {
    std::unique_ptr<btSoftBodyRigidBodyCollisionConfiguration> collision;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btAxisSweep3> broadphase;
    std::unique_ptr<btMultiBodyConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btBoxShape> ground_shape, box_shape;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btScalar> matrices;  // 16 a box

    void clear()
    {
        if (world)
            for (auto& b : bodies)
                world->removeRigidBody(b.get());
        bodies.clear();
        motions.clear();
        world.reset();
        solver.reset();
        broadphase.reset();
        dispatcher.reset();
        collision.reset();
    }
    ~bare() { clear(); }
    void add(btScalar mass, btCollisionShape* shape, const btTransform& at)
    {
        btVector3 inertia(0, 0, 0);
        if (mass != 0)
            shape->calculateLocalInertia(mass, inertia);
        motions.push_back(std::make_unique<btDefaultMotionState>(at));
        bodies.push_back(std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(mass, motions.back().get(), shape, inertia)));
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world->addRigidBody(bodies.back().get());
    }
    void build(INT32 n)
    {
        clear();
        collision = std::make_unique<btSoftBodyRigidBodyCollisionConfiguration>();
        dispatcher = std::make_unique<btCollisionDispatcher>(collision.get());
        broadphase = std::make_unique<btAxisSweep3>(btVector3(-1000, -1000, -1000), btVector3(1000, 1000, 1000), 16384);
        solver = std::make_unique<btMultiBodyConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                          collision.get());
        world->setGravity(btVector3(0, -GRAVITY, 0));
        ground_shape = std::make_unique<btBoxShape>(btVector3(100, 0.5f, 100));
        box_shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        btTransform at;
        at.setIdentity();
        at.setOrigin(btVector3(0, -0.5f, 0));
        add(0, ground_shape.get(), at);
        for (INT32 i = 0; i < n; ++i) {
            const place p = place_of(i, n);
            at.setIdentity();
            at.setOrigin(btVector3(p.x, p.y, p.z));
            at.setRotation(btQuaternion(btVector3(0, 1, 0), p.yaw));
            add(1, box_shape.get(), at);
        }
        matrices.assign((size_t)n * 16, 0);
    }
    void run(INT32 steps)
    {
        for (INT32 s = 0; s < steps; ++s) {
            world->stepSimulation((btScalar)DT, 1, btScalar(1.) / btScalar(60.));
            for (size_t i = 1; i < bodies.size(); ++i)
                bodies[i]->getWorldTransform().getOpenGLMatrix(&matrices[(i - 1) * 16]);
        }
    }
    FLOAT32 first_height() const { return bodies.size() > 1 ? (FLOAT32)bodies[1]->getWorldTransform().getOrigin().y() : 0.f; }
};

}  // namespace

int main(int argc, char** argv)
{
    const int pair_count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const INT32 steps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    const std::string only = argc > 3 ? argv[3] : "";
    c_obj_ui::c_init();
    clock_time = 100;
    ::time_last = 100 - DT;
    std::printf("bullet_bench: load average %s at the start; %d pairs of %d steps a sample\n",
                bench_pairs::load_average().c_str(), pair_count, (int)steps);
    bench_pairs::pinned pin(true);
    std::printf("core %d\n", pin.cpu());
    std::printf("| Boxes | Module's world | Ours ms a step | Bare ms a step | Ours / bare | First box height, ours / bare |\n"
                "|---:|---|---:|---:|---:|---|\n");
    ours a;
    bare b;
    for (const INT32 world_kind : {2, 0}) {
        if (!only.empty() && only != (world_kind == 2 ? "multibody" : "discrete"))
            continue;
        for (INT32 n = 100; n <= 1600; n *= 2) {
            auto sample = [&](auto& side, auto&& build) {
                build();
                const double t0 = bench_pairs::seconds_now(true);
                side.run(steps);
                return (bench_pairs::seconds_now(true) - t0) * 1e3 / steps;
            };
            auto ours_sample = [&] { return sample(a, [&] { a.build(n, world_kind); }); };
            auto bare_sample = [&] { return sample(b, [&] { b.build(n); }); };
            ours_sample();  // warm
            bare_sample();
            char heights[64];
            std::snprintf(heights, sizeof heights, "%.3f / %.3f", (double)a.first_height(), (double)b.first_height());
            const bench_pairs::pairs p = bench_pairs::run_pairs(pair_count, ours_sample, bare_sample);
            std::printf("| %d | %s | %s | %s | %s | %s |\n", (int)n, world_kind == 2 ? "multibody" : "discrete",
                        bench_pairs::text(bench_pairs::spread_of(p.ours), "%.3f").c_str(),
                        bench_pairs::text(bench_pairs::spread_of(p.peer), "%.3f").c_str(),
                        bench_pairs::text(bench_pairs::spread_of(bench_pairs::ratios(p.ours, p.peer))).c_str(),
                        heights);
            std::fflush(stdout);
        }
    }
    std::printf("bullet_bench: load average %s at the end\n", bench_pairs::load_average().c_str());
    return 0;
}
