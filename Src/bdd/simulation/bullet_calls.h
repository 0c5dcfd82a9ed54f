#pragma once
// Bullet's calls of the physics module, in a module of the program's own
// (libqvk_bullet.so beside the program) loaded when a physics module first
// needs its world: linked into the program, Bullet's libraries would be
// loaded and bound at every start. The module's objects are Bullet's own;
// the program holds them by pointer and reaches them only through this table.
#include "base/types.h"

class btCollisionShape;
class btRigidBody;
class btTransform;
class btDiscreteDynamicsWorld;
class btCollisionConfiguration;
class btDispatcher;
class btBroadphaseInterface;
class btConstraintSolver;

struct bullet_calls {
    // World parts. Collision: 1 the soft-body rigid-body configuration,
    // else the default one. Broadphase: 0 the dynamic tree, 1 the 32-bit
    // axis sweep (1500000 handles), 2 the axis sweep (16384 handles), both
    // over -1000 .. 1000. Solver: 1 the multibody solver, else the
    // sequential impulse one.
    btCollisionConfiguration* (*new_collision)(INT32 kind);
    btDispatcher* (*new_dispatcher)(btCollisionConfiguration* collision);
    btBroadphaseInterface* (*new_broadphase)(INT32 kind);
    btConstraintSolver* (*new_solver)(INT32 kind);
    // World: 0 discrete, 1 soft rigid, 2 multibody, 3 soft multibody; kinds
    // 2 and 3 take a multibody solver (made by new_solver(1)), kinds 0 and 1
    // any solver or none (Bullet then makes its own).
    btDiscreteDynamicsWorld* (*new_world)(INT32 kind, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                          btConstraintSolver* solver, btCollisionConfiguration* collision);
    // Takes every constraint and collision object out of the world, last
    // first (they are not deleted).
    void (*clear_world)(btDiscreteDynamicsWorld* world);
    // Deletes each part given (null ones skipped), the world first.
    void (*delete_world)(btDiscreteDynamicsWorld* world, btConstraintSolver* solver,
                         btBroadphaseInterface* broadphase, btDispatcher* dispatcher,
                         btCollisionConfiguration* collision);
    void (*set_gravity)(btDiscreteDynamicsWorld* world, FLOAT32 x, FLOAT32 y, FLOAT32 z);
    // At most one substep of 1/60 s.
    void (*step)(btDiscreteDynamicsWorld* world, FLOAT32 seconds);
    INT32 (*object_nb)(btDiscreteDynamicsWorld* world);
    void (*add_body)(btDiscreteDynamicsWorld* world, btRigidBody* body);
    void (*remove_body)(btDiscreteDynamicsWorld* world, btRigidBody* body);

    // Transforms: identity rotation, origin (x, y, z).
    btTransform* (*new_transform)(FLOAT32 x, FLOAT32 y, FLOAT32 z);
    void (*delete_transform)(btTransform* transform);
    // Shapes: a sphere of that radius, a box and a cylinder (axis y) of
    // those half extents.
    btCollisionShape* (*new_sphere)(FLOAT32 radius);
    btCollisionShape* (*new_box)(FLOAT32 hx, FLOAT32 hy, FLOAT32 hz);
    btCollisionShape* (*new_cylinder)(FLOAT32 hx, FLOAT32 hy, FLOAT32 hz);
    void (*delete_shape)(btCollisionShape* shape);
    // A rigid body with a default motion state at the start transform;
    // mass 0 keeps the given inertia, any other the shape's for that mass.
    btRigidBody* (*new_body)(FLOAT32 mass, const btTransform* start, btCollisionShape* shape,
                             const FLOAT32* inertia);
    // Deletes the body with its motion state.
    void (*delete_body)(btRigidBody* body);
    bool (*in_world)(const btRigidBody* body);

    // After a step: the body's world transform into *transform (when given),
    // and the body kept awake (unless its deactivation or simulation is
    // disabled).
    void (*follow_body)(btRigidBody* body, btTransform* transform);
    // Rotation as x, y, z, w; the column-major GL matrix; the origin.
    void (*pose)(const btTransform* transform, FLOAT32* rotation, FLOAT32* matrix, FLOAT32* position);
    // Shape kind 0 sphere: 2 x radius x scaling x; 1 box: 2 x inner half
    // extents; 2 cylinder: 4 x inner half extents, or once stepped x =
    // 2 x radius (margin included).
    void (*shape_size)(const btCollisionShape* shape, INT32 kind, bool stepped, FLOAT32* size);
    // New mass properties (inertia from the shape); a body made static
    // keeps its static flag.
    void (*set_mass)(btRigidBody* body, const btCollisionShape* shape, FLOAT32 mass, bool made_static);
    // The body moved to (x, y, z), rotation kept; *transform (the record's)
    // and the motion state follow.
    void (*set_position)(btRigidBody* body, btTransform* transform, FLOAT32 x, FLOAT32 y, FLOAT32 z);
    // A sphere's radius and margin.
    void (*set_sphere_radius)(btCollisionShape* sphere, FLOAT32 radius);
    void (*set_factors)(btRigidBody* body, const FLOAT32* linear, const FLOAT32* angular);
    void (*set_damping)(btRigidBody* body, FLOAT32 linear, FLOAT32 angular);
    void (*set_restitution)(btRigidBody* body, FLOAT32 restitution);
    // Sets or clears the body's static-object flag.
    void (*set_static)(btRigidBody* body, bool on);
};

// The module's entry point: its table.
extern "C" const void* qvk_bullet();

inline constexpr const char* BULLET_MODULE = "libqvk_bullet.so";

// The calls, the module loaded on the first call (view thread; once for the
// process). Null when it cannot be loaded: said once, with why.
const bullet_calls* bullet();
