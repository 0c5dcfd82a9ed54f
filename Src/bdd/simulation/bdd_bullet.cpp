// The physics module (bdd_bullet.h): factory, parameter table, the world's
// build and teardown, the step, and the operations scripts call.
// View thread only.
// Sections: parameter rows; records (pose and size of a body); module
// (factory, world build and teardown, step, update, drawing, points);
// script operations (shapes, transforms, bodies, records by id).
// Bullet itself is reached through its module (bullet_calls.h), loaded by
// the first world build or script operation.
#include "bdd/simulation/bdd_bullet.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <new>

#include "base/clock.h"
#include "base/print.h"
#include "bdd/simulation/bullet_calls.h"
#include "draw/shapes.h"
#include "draw/spheres.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

// Runs a Bullet dynamics world as a drawable module: scripts make shapes, start transforms and
// bodies by index, join them into numbered records, and the frame update moves them. The step
// first rebuilds the world when restart_trig is up, then advances it and copies the body poses
// into the records, which both drawing paths and the point calls read. The module owns the shapes,
// transforms, bodies and records; a record merely points at the other three. A rebuild throws all
// of them away, so indices and pointers taken before it are dead.
constexpr FLOAT32 F_MAX = 3.4028234663852886e+38f;
constexpr FLOAT32 I32_MIN = -2147483648.0f;
// The largest float below 2^31. Floats are 128 apart there, so 2147483647 would round up to
// 2147483648, which no INT32 holds.
constexpr FLOAT32 I32_MAX = 2147483520.0f;

const char* const model_names[] = {"CURRENT", "Owner", nullptr};
const char* const multiple_names[] = {"CURRENT", "none", "Owner", nullptr};
// In this list and those below, the position of a name is the number open_world() tests:
// DISPATCHER is 0, DISPATCHERMT is 1. Reordering a list changes what those numbers mean.
const char* const dispatcher_names[] = {"DISPATCHER", "DISPATCHERMT", nullptr};
const char* const broadphase_names[] = {"DBVT", "32BITAXISSWEEP3", "AXISSWEEP3", nullptr};
const char* const solver_names[] = {"SEQUENTIAL", "MULTIBODY", nullptr};
const char* const collision_names[] = {"DEFAULT", "SOFT", nullptr};
const char* const world_names[] = {"RIGID", "SOFT", "MULTIBODY", "MULTIBODY-SOFT", nullptr};

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 SYM = param_type::Symbolic;
constexpr INT32 FP = param_type::Fp32;

// Each row: its storage (null: a standard row of the module base, or the
// group title), type, name, default, initial, minimum, maximum, options.
#define BULLET_ROWS(ROW) \
    ROW(nullptr, param_type::Reference, "name_symbo", 0, 0, 0, 0, nullptr) \
    ROW(nullptr, BOOL | PARAM_TYPE_NOT_SAVED, "\"use_model\"", 1, 0, 0, 1, model_names) \
    ROW(nullptr, SYM | PARAM_TYPE_NOT_SAVED, "\"use_multiple\"", 0, 1, 0, 2, multiple_names) \
    ROW(&restart_trig, BOOL, "restart_trig", 1, 0, 0, 1, nullptr) \
    ROW(nullptr, param_type::Group_closed | PARAM_TYPE_NOT_SAVED, "World objects...", 5, 0, 0, 0, nullptr) \
    ROW(&dispatcher_kind, SYM, "dispatcher", 1, 2, 0, 1, dispatcher_names) \
    ROW(&broadphase_kind, SYM, "broadphase", 1, 2, 0, 2, broadphase_names) \
    ROW(&solver_kind, SYM, "solver", 1, 1, 0, 1, solver_names) \
    ROW(&collision_kind, SYM, "collision", 1, 2, 0, 1, collision_names) \
    ROW(&world_kind, SYM, "dynamics_world", 1, 2, 0, 3, world_names) \
    ROW(&gravity_x, FP, "gravity_x", 0, 1, -F_MAX, F_MAX, nullptr) \
    ROW(&gravity_y, FP, "gravity_y", 0, 1, -F_MAX, F_MAX, nullptr) \
    ROW(&gravity_z, FP, "gravity_z", 0, 1, -F_MAX, F_MAX, nullptr) \
    ROW(&wind_x, FP, "wind_x", 0, 1, -F_MAX, F_MAX, nullptr) \
    ROW(&wind_y, FP, "wind_y", 0, 1, -F_MAX, F_MAX, nullptr) \
    ROW(&wind_z, FP, "wind_z", 0, 1, -F_MAX, F_MAX, nullptr) \
    ROW(&scale, FP, "scale", 0, 1, 0, F_MAX, nullptr) \
    ROW(&objects_nb_alloc, param_type::Int32, "objects_nb_alloc", 0, 1, 0, I32_MAX, nullptr) \
    ROW(&objects_nb, param_type::Int32 | PARAM_TYPE_LOCKED, "objects_nb", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&draw_sphere, BOOL, "draw_sphere", 0, 1, 0, 1, nullptr) \
    ROW(&draw_box, BOOL, "draw_box", 0, 1, 0, 1, nullptr)

// The factory first, then the table: at exit the table goes first.
c_factory_base* const bullet_factory = c_bdd_bullet::get_factory();
// BULLET_ROWS is expanded here and again in param_bind(), so row i of the table and entry i of the
// storage list come from the same line. Add or move a row in the macro alone, and change PARAM_NB
// with it.
const c_param_def bullet_params[] = {
#define BULLET_DEF(storage, type, name, def, ina, min, max, options) {type, name, def, ina, min, max, nullptr, options},
    BULLET_ROWS(BULLET_DEF)
#undef BULLET_DEF
};
static_assert(std::size(bullet_params) == c_bdd_bullet::PARAM_NB, "the physics module has 21 rows");

}  // namespace

// Incremented before use, so the first id is 1 and 0 stays free as the failure answer of
// add_object(). A rebuild does not reset it.
INT32 c_bdd_bullet::last_id = 0;

// ------------------------------------------------------------ records

void c_bullet_obj::pose_from_transform()
{
    // Reads the transform, not the body, so step() has to bring the transform up to date before
    // calling this. Without a transform or the Bullet module the record keeps its last pose.
    const bullet_calls* bt = bullet();
    if (transform == nullptr || bt == nullptr)
        return;
    bt->pose(transform, rotation, matrix, position);
    // For a unit quaternion w is the cosine of half the angle, so this is the sine that scales the
    // axis part. Rounding can push w slightly above 1; the clamp then keeps the square root from
    // giving NaN. A quarter turn about y has w = 0.7071, s = 0.7071 and y / s = 1.
    const FLOAT32 s = std::sqrt(std::fmax(0.f, 1.f - rotation[3] * rotation[3]));
    // No rotation means w = 1 and s = 0: the axis becomes 0, 0, 0 instead of a division by zero.
    for (int k = 0; k < 3; ++k)
        axis[k] = s > 0 ? rotation[k] / s : 0.f;
    // acos() is defined from -1 to 1, hence the clamp. The result is in radians: w = 0.7071 gives
    // 2 x 0.7854 = 1.5708.
    angle = 2.f * std::acos(std::fmin(1.f, std::fmax(-1.f, rotation[3])));
}

void c_bullet_obj::size_from_shape(bool stepped)
{
    // add_object() passes false for a fresh record; step() and set_size() pass true.
    const bullet_calls* bt = bullet();
    if (shape == nullptr || bt == nullptr)
        return;
    bt->shape_size(shape, kind, stepped, size);
}

// ------------------------------------------------------------ module

c_factory_base* c_bdd_bullet::get_factory()
{
    // A static inside the function is built on the first call, so another static initialiser may
    // ask for the factory at any time. The parent's factory is fetched as an argument and
    // therefore exists first.
    static c_factory<c_bdd_bullet> factory("bdd_bullet", c_bdd_multiple::get_factory(), "Bullet", "bdd_bullet",
                                           "sub_menu=\"Experimental\";");
    return &factory;
}

c_bdd_bullet::c_bdd_bullet(c_factory_base* factory) : c_bdd_multiple(factory)
{
    param_init_with(bullet_params, PARAM_NB);
}

c_bdd_bullet::~c_bdd_bullet()
{
    exit_physics();
}

void c_bdd_bullet::param_bind()
{
    // The rows are addressed by index below, so a missing or shorter table is left alone rather
    // than read past its end.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    attach_layer_params();
    void* const values[] = {
#define BULLET_VALUE(storage, ...) storage,
        BULLET_ROWS(BULLET_VALUE)
#undef BULLET_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; ++i)
        if (values[i])
            _params.get_param(i)->value = values[i];
}

void c_bdd_bullet::reset()
{
    // Raises the flag and leaves the world standing; the rebuild itself waits for the next step().
    restart_trig = true;
}

const bullet_calls* c_bdd_bullet::calls()
{
    // For code that may be the first to need Bullet. The flag set here lets exit_physics() ask for
    // the module again; an object that did not get this far is destroyed without it.
    const bullet_calls* bt = bullet();
    if (bt != nullptr)
        bullet_loaded = true;
    return bt;
}

void c_bdd_bullet::open_world()
{
    // Builds in order of need: the dispatcher takes the collision configuration, and the world
    // takes the parts made before it. A failure returns with world still null and the earlier
    // parts in their members, where the next exit_physics() finds them. An unknown kind is
    // reported, replaced by a default, and the build goes on.
    const bullet_calls* bt = calls();
    if (bt == nullptr)
        return;
    if (collision_kind != 0 && collision_kind != 1)
        ::print_error("Unknown _s_collision %d", collision_kind);
    collision = bt->new_collision(collision_kind == 1 ? 1 : 0);
    if (collision == nullptr) {
        ::print_error("Failed to init btDefaultCollisionConfiguration.");
        return;
    }
    // The multithreaded dispatcher needs a Bullet built thread-safe with a
    // task scheduler, which the system's Bullet is not: both kinds use the
    // plain dispatcher.
    if (dispatcher_kind != 0 && dispatcher_kind != 1)
        ::print_error("Unknown _s_dispatcher %d", dispatcher_kind);
    dispatcher = bt->new_dispatcher(collision);
    if (dispatcher == nullptr) {
        ::print_error("Failed to init btCollisionDispatcher.");
        return;
    }
    if (broadphase_kind != 0 && broadphase_kind != 1 && broadphase_kind != 2)
        ::print_error("Unknown _s_broadphase %d", broadphase_kind);
    broadphase = bt->new_broadphase(broadphase_kind == 1 || broadphase_kind == 2 ? broadphase_kind : 0);
    if (broadphase == nullptr) {
        ::print_error("Failed to init btDbvtBroadphase.");
        return;
    }
    if (solver_kind != 0 && solver_kind != 1)
        ::print_error("Unknown _s_solver %d", solver_kind);
    const bool multibody = solver_kind == 1;
    solver = bt->new_solver(multibody ? 1 : 0);
    if (solver == nullptr) {
        ::print_error("Failed to init Solver.");
        return;
    }
    // These two worlds need the multibody solver. With solver_kind 0 and world_kind 2 no world is
    // made, and the null test further down reports that as well.
    if (world_kind == 2 || world_kind == 3) {
        if (!multibody)
            print_error("not a multibody constraint solver ?");
        else
            world = bt->new_world(world_kind, dispatcher, broadphase, solver, collision);
    } else {
        if (world_kind != 0 && world_kind != 1)
            ::print_error("Unknown _s_dynamics_world %d", world_kind);
        // The rigid kinds take the sequential solver; with the multibody one
        // chosen, Bullet makes its own.
        world = bt->new_world(world_kind == 1 ? 1 : 0, dispatcher, broadphase, multibody ? nullptr : solver,
                              collision);
    }
    if (world == nullptr) {
        ::print_error("Failed to init btDiscrecteDynamicsWorld.");
        return;
    }
    // The parameters hold the pull along the negative axes: gravity_y = 9.81 reaches Bullet as
    // -9.81. set_gravity() negates the same way, so a rebuild keeps what a script set.
    bt->set_gravity(world, -gravity_x, -gravity_y, -gravity_z);
}

void c_bdd_bullet::exit_physics()
{
    // Nothing of Bullet's was made without its module.
    const bullet_calls* bt = bullet_loaded ? bullet() : nullptr;
    if (bt == nullptr)
        return;
    // Comes first because the world holds pointers to the bodies that are deleted next.
    if (world)
        bt->clear_world(world);
    // Every body made by scripts, in the world or not, with its motion state.
    ::print_debug("before _rigidBodies delete");
    for (btRigidBody* body : bodies)
        bt->delete_body(body);
    bodies.clear();
    ::print_debug("after _rigidBodies delete");
    for (btTransform* t : transforms)
        bt->delete_transform(t);
    transforms.clear();
    // Shapes go after the bodies, which point at them. One shape may serve several bodies, so it
    // is freed through these lists and not along with a body.
    for (auto* list : {&box_shapes, &sphere_shapes, &cylinder_shapes}) {
        for (btCollisionShape* shape : *list)
            bt->delete_shape(shape);
        list->clear();
    }
    // A record sits either in this map or in one reuse list: delete_obj_bid() erases it here
    // before storing it, and add_object() takes it off its list before entering it here. That
    // keeps these loops from deleting a record twice.
    for (auto& entry : records)
        delete entry.second;
    records.clear();
    for (auto* list : {&reuse_list, &box_reuse_list}) {
        for (c_bullet_obj* r : *list)
            delete r;
        list->clear();
    }
    bt->delete_world(world, solver, broadphase, dispatcher, collision);
    // The next rebuild or the destructor runs this function again, and drawing and script calls
    // test world, so no stale pointer may remain here.
    world = nullptr;
    solver = nullptr;
    broadphase = nullptr;
    dispatcher = nullptr;
    collision = nullptr;
}

void c_bdd_bullet::rebuild()
{
    // The teardown empties the index lists, so scripts have to make their transforms, shapes and
    // bodies again. Those indices restart at 0, while body ids go on from last_id.
    exit_physics();
    ::print_debug("after exit_physics");
    open_world();
    ::print_debug("after open_world");
    // objects_nb still holds the count of the last step here. The accepted range runs from that
    // count to 100000: with 3 objects counted, 2 is replaced by 1000 and 3 is kept.
    if (objects_nb_alloc > 100000 || objects_nb_alloc < objects_nb) {
        char text[96];
        std::snprintf(text, sizeof text, "obj nb alloc was to high : %d, we set it to 1000\n", objects_nb_alloc);
        console_write_text(text);
        objects_nb_alloc = 1000;
    }
    // Cleared whether or not a world came out, so a failed build is not tried again on every step.
    restart_trig = false;
}

bool c_bdd_bullet::step(FLOAT64 dt)
{
    if (restart_trig)
        rebuild();
    if (world == nullptr) {
        print_error("No dynamics world !!!");
        return false;
    }
    const bullet_calls* bt = bullet();
    bt->step(world, (FLOAT32)dt);
    objects_nb = (INT32)records.size();
    for (auto& entry : records) {
        c_bullet_obj* r = entry.second;
        if (r->body == nullptr)
            continue;
        // The order matters: the transform takes the body's pose, then the record's pose is worked
        // out from the transform.
        bt->follow_body(r->body, r->transform);
        r->pose_from_transform();
        r->size_from_shape(true);
    }
    return true;
}

void c_bdd_bullet::update()
{
    const FLOAT64 now = clock_time;
    // Several updates may share one frame time. elapsed then keeps its value, and the world is
    // stepped by it again.
    if (now != last_time) {
        elapsed = now - last_time;
        last_time = now;
        // Either time ran backwards or this is the first update: last_time starts at 3.4e38, so
        // the difference is hugely negative. In both cases the step is measured from time_last,
        // held at 0 or more, and the world is rebuilt. This is how the first world comes about
        // without a reset.
        if (elapsed < 0) {
            elapsed = now - time_last;
            if (elapsed < 0)
                elapsed = 0;
            restart_trig = true;
        }
    }
    step(elapsed);
}

void c_bdd_bullet::draw_single()
{
    if (world == nullptr) {
        print_error("No dynamics world !!!");
        return;
    }
    for (auto& entry : records) {
        const c_bullet_obj* r = entry.second;
        const bool on = r->kind == 0 ? draw_sphere : r->kind == 1 ? draw_box : draw_cylinder;
        // The skip sits before the pushes, so both matrix stacks stay balanced.
        if (!on)
            continue;
        qgl::glPushMatrix();
        GOL::push_matrix();
        // Applied outside the body's pose, so the scale stretches positions as well as sizes.
        if (scale != 1.f)
            GOL::scalef(scale, scale, scale);
        qgl::glMultMatrixf(r->matrix);
        if (r->kind == 0) {
            ::draw_sphere(r->size[0], 40, 20);
        } else if (r->kind == 1 || r->kind == 2) {
            // size holds full extents around the body's centre, so a size of 2 spans -1 to 1. A
            // cylinder is drawn as a box of its three sizes.
            const FLOAT32 lo[3] = {-r->size[0] / 2, -r->size[1] / 2, -r->size[2] / 2};
            const FLOAT32 hi[3] = {r->size[0] / 2, r->size[1] / 2, r->size[2] / 2};
            ::draw_box(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
        } else {
            print_error("UNKNOWN shape type");
        }
        qgl::glPopMatrix();
        GOL::pop_matrix();
    }
}

void c_bdd_bullet::draw_multiple()
{
    if (world == nullptr) {
        print_error("No dynamics world !!!");
        return;
    }
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr)
        return;
    // The row is as long as the world's object count, including kinds that are switched off below.
    if (m.set_grid)
        m.set_grid(node, bdd_multiple_grid_row(bullet()->object_nb(world)));
    const bool orients = m.orients && m.orients(node) && m.draw_aligned;
    FLOAT32 sizes[3] = {1, 1, 1};
    INT32 axis = 1;
    if (orients && m.sizes)
        m.sizes(node, sizes, &axis);
    for (auto& entry : records) {
        const c_bullet_obj* r = entry.second;
        const bool on = r->kind == 0 ? draw_sphere : r->kind == 1 ? draw_box : draw_cylinder;
        if (!on)
            continue;
        // No matrix is pushed on this path, so the scale goes into the position by hand; sizes is
        // passed on unscaled.
        const FLOAT32 p[3] = {scale * r->position[0], scale * r->position[1], scale * r->position[2]};
        if (orients) {
            const FLOAT32* d = r->axis;
            FLOAT32 a1[3] = {1, 0, 0}, a2[3] = {0, 0, 1};
            // An axis along y, or the zero axis of an unrotated body, keeps the default pair,
            // because the length l below would be 0. For d = (0, 0, 1) the pair becomes a1 = (-1,
            // 0, 0) and a2 = (0, 1, 0).
            if (d[0] != 0 || d[2] != 0) {
                // a1 = d x up, a2 = a1 x d
                a1[0] = -d[2];
                a1[1] = 0;
                a1[2] = d[0];
                const FLOAT32 l = std::sqrt(a1[0] * a1[0] + a1[2] * a1[2]);
                a1[0] /= l;
                a1[2] /= l;
                a2[0] = a1[1] * d[2] - a1[2] * d[1];
                a2[1] = a1[2] * d[0] - a1[0] * d[2];
                a2[2] = a1[0] * d[1] - a1[1] * d[0];
            }
            m.draw_aligned(node, p, sizes, a1, a2, d);
        } else if (m.draw_instance) {
            m.draw_instance(node, p);
        }
        if (m.next)
            m.next(node, false);
    }
}

INT32 c_bdd_bullet::get_point_nb()
{
    // The count as of the last step; objects added or removed since then show up after the next
    // one.
    return objects_nb;
}

bool c_bdd_bullet::get_point(FLOAT32* xyz, INT32 index)
{
    // Ids start at 1 and points at 0. A deleted id leaves a gap, which answers false with 0, 0, 0.
    const c_bullet_obj* r = find(index + 1);
    for (int k = 0; k < 3; ++k)
        xyz[k] = r ? scale * r->position[k] : 0.f;
    return r != nullptr;
}

// ------------------------------------------------------------ script operations

INT32 c_bdd_bullet::create_transform(FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    const bullet_calls* bt = calls();
    if (bt == nullptr)
        return -1;
    // The lists grow at the end and are emptied by exit_physics(), so an index stays good until
    // the next rebuild.
    transforms.push_back(bt->new_transform(x, y, z));
    return (INT32)transforms.size() - 1;
}

INT32 c_bdd_bullet::create_sphere_shape(FLOAT32 diameter)
{
    const bullet_calls* bt = calls();
    if (bt == nullptr)
        return -1;
    // Bullet takes a radius: a diameter of 3 becomes 1.5.
    sphere_shapes.push_back(bt->new_sphere(diameter / 2));
    return (INT32)sphere_shapes.size() - 1;
}

INT32 c_bdd_bullet::create_box_shape(FLOAT32 sx, FLOAT32 sy, FLOAT32 sz)
{
    const bullet_calls* bt = calls();
    if (bt == nullptr)
        return -1;
    // Bullet takes half extents, so full sizes of 2, 4 and 6 become 1, 2 and 3.
    box_shapes.push_back(bt->new_box(sx / 2, sy / 2, sz / 2));
    return (INT32)box_shapes.size() - 1;
}

INT32 c_bdd_bullet::create_cylinder_shape(FLOAT32 sx, FLOAT32 sy, FLOAT32 sz)
{
    const bullet_calls* bt = calls();
    if (bt == nullptr)
        return -1;
    cylinder_shapes.push_back(bt->new_cylinder(sx / 2, sy / 2, sz / 2));
    return (INT32)cylinder_shapes.size() - 1;
}

btCollisionShape* c_bdd_bullet::shape_at(INT32 kind, INT32 index)
{
    // A kind outside 1 to 3 gives null without a message; a bad index gives null with one.
    const std::vector<btCollisionShape*>* list = kind == SHAPE_SPHERE     ? &sphere_shapes
                                                 : kind == SHAPE_BOX      ? &box_shapes
                                                 : kind == SHAPE_CYLINDER ? &cylinder_shapes
                                                                          : nullptr;
    if (list == nullptr)
        return nullptr;
    if (index < 0 || index >= (INT32)list->size()) {
        ::print_error("Shape id out of range !");
        return nullptr;
    }
    return (*list)[(size_t)index];
}

btTransform* c_bdd_bullet::transform_at(INT32 index)
{
    if (index < 0 || index >= (INT32)transforms.size()) {
        ::print_error("Transform id out of range !");
        return nullptr;
    }
    return transforms[(size_t)index];
}

btRigidBody* c_bdd_bullet::body_at(INT32 index)
{
    if (index < 0 || index >= (INT32)bodies.size()) {
        ::print_error("Body id out of range !");
        return nullptr;
    }
    return bodies[(size_t)index];
}

INT32 c_bdd_bullet::create_rigid_body(FLOAT32 mass, INT32 transform, INT32 shape_id, INT32 kind, const FLOAT32* inertia)
{
    if (kind != SHAPE_SPHERE && kind != SHAPE_BOX && kind != SHAPE_CYLINDER)
        return 0;
    // Both lookups come before anything is made, so a refused call leaves bodies unchanged.
    btCollisionShape* shape = shape_at(kind, shape_id);
    if (shape == nullptr)
        return 0;
    btTransform* start = transform_at(transform);
    if (start == nullptr)
        return 0;
    // A shape and a transform were made: the module is loaded.
    bodies.push_back(bullet()->new_body(mass, start, shape, inertia));
    return (INT32)bodies.size() - 1;
}

INT32 c_bdd_bullet::add_object(FLOAT32 mass, btTransform* transform, btRigidBody* body, btCollisionShape* shape,
                               INT32 kind)
{
    if (world == nullptr)
        return 0;
    // A body already in the world belongs to another record: a second add
    // would give it a second broadphase entry, which the world never frees.
    if (body == nullptr || bullet()->in_world(body)) {
        ::print_error("OBJECT ADD ERROR ! the body is already in the world");
        return 0;
    }
    c_bullet_obj* r = nullptr;
    if (!reuse_list.empty()) {
        // A deleted sphere's record keeps its id and takes what is handed.
        r = reuse_list.back();
        reuse_list.pop_back();
    } else {
        r = new (std::nothrow) c_bullet_obj();
        if (r)
            r->id = ++last_id;
    }
    if (r == nullptr) {
        ::print_error("OBJECT ADD ERROR !");
        return 0;
    }
    // Script kinds start at 1 and record kinds at 0: SHAPE_BOX, 2, is stored as 1.
    r->kind = kind - 1;
    r->body = body;
    r->shape = shape;
    r->transform = transform;
    r->mass = mass;
    // Filled in before the first step, so the new object has a pose and a size to draw at once.
    r->pose_from_transform();
    r->size_from_shape(false);
    records[r->id] = r;
    bullet()->add_body(world, r->body);
    return r->id;
}

c_bullet_obj* c_bdd_bullet::find(INT32 bid)
{
    const auto it = records.find(bid);
    return it == records.end() ? nullptr : it->second;
}

INT32 c_bdd_bullet::delete_obj_bid(INT32 bid)
{
    if (world == nullptr)
        return 0;
    ::print_debug("deleting bid : %d", bid);
    const auto it = records.find(bid);
    if (it == records.end()) {
        ::print_error("No bid in map");
        return 0;
    }
    c_bullet_obj* r = it->second;
    records.erase(it);
    // The body leaves the world but stays in bodies, so it can be handed to add_object() again.
    if (r->body)
        bullet()->remove_body(world, r->body);
    // Callers must drop their record pointer after this: a cylinder's record is freed below, and a
    // sphere's may come back as another object with the same id.
    if (r->kind == 0)
        reuse_list.push_back(r);
    else if (r->kind == 1)
        box_reuse_list.push_back(r);
    else
        delete r;
    return bid;
}

void c_bdd_bullet::set_mass(c_bullet_obj* obj, FLOAT32 mass)
{
    if (obj->body == nullptr || obj->shape == nullptr)
        return;
    // The last argument is true for an object made with mass 0, which Bullet treats as static.
    // obj->mass is not updated here, so the test goes by the mass at creation.
    bullet()->set_mass(obj->body, obj->shape, mass, obj->mass == 0);
}

void c_bdd_bullet::set_pos(c_bullet_obj* obj, FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    // Every kind of body moves, keeping its rotation.
    if (obj->body && obj->transform)
        bullet()->set_position(obj->body, obj->transform, x, y, z);
    // Written straight away so that get_point() answers with the new place before the next step;
    // matrix follows at that step.
    obj->position[0] = x;
    obj->position[1] = y;
    obj->position[2] = z;
}

void c_bdd_bullet::set_size(c_bullet_obj* obj, FLOAT32 sx, FLOAT32 sy, FLOAT32 sz)
{
    obj->size[0] = sx;
    obj->size[1] = sy;
    obj->size[2] = sz;
    if (obj->kind == 0 && obj->shape) {
        // The sphere's radius (and margin) follow, so that the stored size
        // stays twice the radius, as every step recomputes it.
        bullet()->set_sphere_radius(obj->shape, sx / 2);
        obj->size_from_shape(true);
    }
}

void c_bdd_bullet::set_lock(c_bullet_obj* obj, const FLOAT32* linear, const FLOAT32* angular)
{
    if (obj->body != nullptr)
        bullet()->set_factors(obj->body, linear, angular);
}

void c_bdd_bullet::set_damping(c_bullet_obj* obj, FLOAT32 linear, FLOAT32 angular)
{
    if (obj->body != nullptr)
        bullet()->set_damping(obj->body, linear, angular);
}

void c_bdd_bullet::set_restitution(c_bullet_obj* obj, FLOAT32 restitution)
{
    if (obj->body != nullptr)
        bullet()->set_restitution(obj->body, restitution);
}

void c_bdd_bullet::set_dynamic(c_bullet_obj* obj, bool dynamic)
{
    if (obj->body != nullptr)
        bullet()->set_static(obj->body, !dynamic);
}

void c_bdd_bullet::set_gravity(FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    // Stored even without a world; open_world() applies the numbers when it builds one.
    gravity_x = x;
    gravity_y = y;
    gravity_z = z;
    if (world)
        bullet()->set_gravity(world, -gravity_x, -gravity_y, -gravity_z);
}
