#pragma once
// c_bdd_bullet: the physics module. It keeps a Bullet dynamics world built
// from its parameters, the shapes, start transforms and rigid bodies that
// scripts make, and one record (c_bullet_obj) per body put into the world,
// numbered by a process-wide body id. Each update steps the world and copies
// every body's pose into its record. Bullet is reached through the module
// of bullet_calls.h, loaded by the first world build or script operation;
// without it no world is made. View thread only.
#include <map>
#include <vector>

#include "bdd/bdd_multiple.h"

class btCollisionShape;
class btRigidBody;
class btTransform;
class btDiscreteDynamicsWorld;
class btCollisionConfiguration;
class btDispatcher;
class btBroadphaseInterface;
class btConstraintSolver;
struct bullet_calls;

// One body in the world.
class c_bullet_obj {
public:
    virtual ~c_bullet_obj() = default;
    INT32 id = 0;    // body id
    INT32 kind = 0;  // 0 sphere, 1 box, 2 cylinder
    btRigidBody* body = nullptr;          // not owned
    btCollisionShape* shape = nullptr;    // the shape of its kind, not owned
    btTransform* transform = nullptr;     // entry of the module's transforms
    FLOAT32 mass = 0;                     // the mass it was made with
    FLOAT32 rotation[4] = {0, 0, 0, 1};   // quaternion x, y, z, w
    FLOAT32 matrix[16] = {};              // column-major pose
    FLOAT32 axis[3] = {0, 0, 0};
    FLOAT32 angle = 0;
    FLOAT32 position[3] = {0, 0, 0};
    FLOAT32 size[3] = {0, 0, 0};
    // rotation, matrix, axis, angle and position from the transform.
    void pose_from_transform();
    // size from the shape (sphere 2 x radius x scaling x; box 2 x inner
    // half extents; cylinder 2 x radius with margin in x after a step).
    void size_from_shape(bool stepped);
};

class c_bdd_bullet : public c_bdd_multiple {
public:
    explicit c_bdd_bullet(c_factory_base* factory = get_factory());
    ~c_bdd_bullet() override;
    // Registry name "bdd_bullet", label "Bullet", extension "bdd_bullet",
    // under "bdd_multiple", sub menu "Experimental".
    static c_factory_base* get_factory();

    static constexpr INT32 PARAM_NB = 21;
    // Shape kinds of the script functions.
    static constexpr INT32 SHAPE_SPHERE = 1, SHAPE_BOX = 2, SHAPE_CYLINDER = 3;

    void param_bind() override;
    // Steps the world by the frame's time (rebuilding it first when asked).
    void update() override;
    void draw_single() override;
    // One instance of the layer's multiple node per drawn record, oriented
    // along the record's axis when the node orients its instances.
    void draw_multiple() override;
    // The restart operation: raises restart_trig.
    void reset() override;
    // Points: the records by id (id i + 1 is point i), times scale.
    INT32 get_point_nb() override;
    bool get_point(FLOAT32* xyz, INT32 index) override;

    // Rebuilds the world when asked, then steps it by dt seconds (at most
    // one substep of 1/60 s) and refreshes every record. False without a
    // world ("No dynamics world !!!").
    bool step(FLOAT64 dt);
    // Tears the world and everything scripts made down, then builds it
    // from the parameters; restart_trig is cleared.
    void rebuild();

    // Script operations; every index from 0. -1 / 0 where stated on failure
    // (the shape and transform makers give -1 without the Bullet module).
    INT32 create_transform(FLOAT32 x, FLOAT32 y, FLOAT32 z);
    INT32 create_sphere_shape(FLOAT32 diameter);
    INT32 create_box_shape(FLOAT32 sx, FLOAT32 sy, FLOAT32 sz);
    INT32 create_cylinder_shape(FLOAT32 sx, FLOAT32 sy, FLOAT32 sz);
    // The shape of a kind and index; null (after "Shape id out of range !"
    // for a bad index) when none.
    btCollisionShape* shape_at(INT32 kind, INT32 index);
    btTransform* transform_at(INT32 index);  // null after "Transform id out of range !"
    btRigidBody* body_at(INT32 index);       // null after "Body id out of range !"
    // The body's index, or 0 (nothing made) for another kind or a bad id.
    INT32 create_rigid_body(FLOAT32 mass, INT32 transform, INT32 shape, INT32 kind, const FLOAT32* inertia);
    // The body id, or 0 when nothing was added (no world, no record).
    INT32 add_object(FLOAT32 mass, btTransform* transform, btRigidBody* body, btCollisionShape* shape, INT32 kind);
    // The id when the object was taken out of the world, else 0.
    INT32 delete_obj_bid(INT32 bid);
    // The record of a body id; null when none.
    c_bullet_obj* find(INT32 bid);
    void set_mass(c_bullet_obj* obj, FLOAT32 mass);
    void set_pos(c_bullet_obj* obj, FLOAT32 x, FLOAT32 y, FLOAT32 z);
    // Sets the stored size; a sphere's shape takes half the x size as
    // radius (size stays 2 x radius).
    void set_size(c_bullet_obj* obj, FLOAT32 sx, FLOAT32 sy, FLOAT32 sz);
    void set_lock(c_bullet_obj* obj, const FLOAT32* linear, const FLOAT32* angular);
    void set_damping(c_bullet_obj* obj, FLOAT32 linear, FLOAT32 angular);
    void set_restitution(c_bullet_obj* obj, FLOAT32 restitution);
    // A dynamic body has its static-object flag cleared, another set.
    void set_dynamic(c_bullet_obj* obj, bool dynamic);
    // Stores the three numbers as gravity_x/y/z and gives the world their
    // negation (when there is a world).
    void set_gravity(FLOAT32 x, FLOAT32 y, FLOAT32 z);

    // Parameters (rows 4 .. 21).
    bool restart_trig = false;
    INT32 dispatcher_kind = 1, broadphase_kind = 2, solver_kind = 1, collision_kind = 1, world_kind = 2;
    FLOAT32 gravity_x = 1, gravity_y = 1, gravity_z = 1;
    FLOAT32 wind_x = 1, wind_y = 1, wind_z = 1;
    FLOAT32 scale = 1;
    INT32 objects_nb_alloc = 1;
    INT32 objects_nb = 0;
    bool draw_sphere = true, draw_box = true;
    bool draw_cylinder = true;

    // World (null until the first update builds it).
    btCollisionConfiguration* collision = nullptr;
    btDispatcher* dispatcher = nullptr;
    btBroadphaseInterface* broadphase = nullptr;
    btConstraintSolver* solver = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;
    FLOAT64 last_time = 3.4028234663852886e38;
    // Seconds between the last two frame times; kept while the frame time
    // stays the same.
    FLOAT64 elapsed = 0;

    std::map<INT32, c_bullet_obj*> records;
    std::vector<btTransform*> transforms;
    std::vector<btRigidBody*> bodies;
    std::vector<btCollisionShape*> sphere_shapes, box_shapes, cylinder_shapes;
    std::vector<c_bullet_obj*> reuse_list, box_reuse_list;

    // The last body id handed out (process-wide).
    static INT32 last_id;

private:
    // The Bullet module's calls (null when it cannot be loaded); once they
    // were given, the teardown uses them.
    const bullet_calls* calls();
    bool bullet_loaded = false;
    void open_world();
    void exit_physics();
};
