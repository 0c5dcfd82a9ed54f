// The physics module: its class and 21 rows, the world its parameters
// build, the step that refreshes the records, the restart that frees what
// scripts made, the records' ids, reuse and sizes, and its points.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Featherstone/btMultiBodyDynamicsWorld.h>

#include <array>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "base/clock.h"
#include "bdd/bdd_factory.h"
#include "bdd/simulation/bdd_bullet.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

class Bullet : public object_model_test {
protected:
    c_bdd_bullet* make()
    {
        c_bdd_bullet* b = c_obj_ui::obj_new<c_bdd_bullet>(c_root::root);
        EXPECT_NE(b, nullptr);
        return b;
    }
    // A sphere of diameter d at (x, y, z) put into the world; its id.
    static INT32 add_sphere(c_bdd_bullet* b, FLOAT32 d, FLOAT32 x, FLOAT32 y, FLOAT32 z)
    {
        const INT32 s = b->create_sphere_shape(d);
        const INT32 t = b->create_transform(x, y, z);
        const FLOAT32 zero[3] = {0, 0, 0};
        const INT32 r = b->create_rigid_body(1, t, s, c_bdd_bullet::SHAPE_SPHERE, zero);
        return b->add_object(1, b->transform_at(t), b->body_at(r), b->shape_at(1, s), c_bdd_bullet::SHAPE_SPHERE);
    }
};

}  // namespace

TEST_F(Bullet, ClassUnderTheModuleCategories)
{
    c_bdd_bullet* b = make();
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->get_class_name(), "bdd_bullet");
    EXPECT_STREQ(b->get_class_label(), "Bullet");
    EXPECT_STREQ(b->get_file_ext(), "bdd_bullet");
    c_factory_base* factory = c_bdd_bullet::get_factory();
    EXPECT_TRUE(factory->is_concrete());
    EXPECT_STREQ(factory->get_property("sub_menu"), "Experimental");
    EXPECT_EQ(factory->super, c_bdd_multiple::get_factory());
}

TEST_F(Bullet, RowsAndStartValues)
{
    c_bdd_bullet* b = make();
    ASSERT_NE(b, nullptr);
    const struct {
        const char* name;
        UINT32 type;
        FLOAT32 def, ina;
        const void* value;  // null: not bound here
    } rows[] = {
        {"name_symbo", param_type::Reference, 0, 0, nullptr},
        {"\"use_model\"", param_type::Bool, 1, 0, nullptr},
        {"\"use_multiple\"", param_type::Symbolic, 0, 1, nullptr},
        {"restart_trig", param_type::Bool, 1, 0, &b->restart_trig},
        {"World objects...", param_type::Group_closed, 5, 0, nullptr},
        {"dispatcher", param_type::Symbolic, 1, 2, &b->dispatcher_kind},
        {"broadphase", param_type::Symbolic, 1, 2, &b->broadphase_kind},
        {"solver", param_type::Symbolic, 1, 1, &b->solver_kind},
        {"collision", param_type::Symbolic, 1, 2, &b->collision_kind},
        {"dynamics_world", param_type::Symbolic, 1, 2, &b->world_kind},
        {"gravity_x", param_type::Fp32, 0, 1, &b->gravity_x},
        {"gravity_y", param_type::Fp32, 0, 1, &b->gravity_y},
        {"gravity_z", param_type::Fp32, 0, 1, &b->gravity_z},
        {"wind_x", param_type::Fp32, 0, 1, &b->wind_x},
        {"wind_y", param_type::Fp32, 0, 1, &b->wind_y},
        {"wind_z", param_type::Fp32, 0, 1, &b->wind_z},
        {"scale", param_type::Fp32, 0, 1, &b->scale},
        {"objects_nb_alloc", param_type::Int32, 0, 1, &b->objects_nb_alloc},
        {"objects_nb", param_type::Int32, 0, 0, &b->objects_nb},
        {"draw_sphere", param_type::Bool, 0, 1, &b->draw_sphere},
        {"draw_box", param_type::Bool, 0, 1, &b->draw_box},
    };
    ASSERT_EQ(b->_params.nb, (INT32)std::size(rows));
    for (INT32 i = 0; i < b->_params.nb; ++i) {
        const c_param* p = b->_params.get_param(i);
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(p->get_name(), rows[i].name);
        EXPECT_EQ(p->get_type(), rows[i].type);
        EXPECT_EQ(p->data->def, rows[i].def);
        EXPECT_EQ(p->data->ina, rows[i].ina);
        if (rows[i].value) {
            EXPECT_EQ(p->value, rows[i].value);
        }
    }
    EXPECT_TRUE(b->_params.get_param_by_name("objects_nb")->is_locked());
    // Start values, the out-of-range ones clamped.
    EXPECT_EQ(b->dispatcher_kind, 1);
    EXPECT_EQ(b->collision_kind, 1);
    EXPECT_EQ(b->world_kind, 2);
    EXPECT_EQ(b->gravity_y, 1.f);
    EXPECT_FALSE(b->restart_trig);
}

TEST_F(Bullet, DefaultWorldIsMultibodyWithNegatedGravity)
{
    c_bdd_bullet* b = make();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->world, nullptr);
    b->rebuild();
    ASSERT_NE(b->world, nullptr);
    EXPECT_NE(dynamic_cast<btMultiBodyDynamicsWorld*>(b->world), nullptr);
    const btVector3 g = b->world->getGravity();
    EXPECT_EQ(g.x(), -1);
    EXPECT_EQ(g.y(), -1);
    EXPECT_EQ(g.z(), -1);
    // Another world kind on restart: the rigid one with the sequential solver.
    b->world_kind = 0;
    b->solver_kind = 0;
    b->reset();
    EXPECT_TRUE(b->restart_trig);
    ASSERT_TRUE(b->step(0));
    EXPECT_EQ(dynamic_cast<btMultiBodyDynamicsWorld*>(b->world), nullptr);
    EXPECT_FALSE(b->restart_trig);
}

TEST_F(Bullet, RecordsStepReuseAndRestart)
{
    c_bdd_bullet* b = make();
    ASSERT_NE(b, nullptr);
    const FLOAT32 zero[3] = {0, 0, 0};
    EXPECT_EQ(b->add_object(1, nullptr, nullptr, nullptr, 1), 0);  // no world yet
    b->rebuild();
    const INT32 first = add_sphere(b, 2, 0, 5, 0);
    ASSERT_GT(first, 0);
    const INT32 second = add_sphere(b, 1, 3, 5, 0);
    EXPECT_EQ(second, first + 1);
    c_bullet_obj* r = b->find(first);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, 0);
    EXPECT_EQ(r->size[0], 2.f);
    EXPECT_EQ(r->position[1], 5.f);
    // Points: record id i + 1 is point i, times scale.
    ASSERT_TRUE(b->step(1.0 / 60));
    EXPECT_EQ(b->objects_nb, 2);
    EXPECT_EQ(b->get_point_nb(), 2);
    b->scale = 2;
    FLOAT32 p[3];
    ASSERT_TRUE(b->get_point(p, first - 1));
    EXPECT_EQ(p[1], 2 * r->position[1]);
    EXPECT_FALSE(b->get_point(p, 1000));
    EXPECT_LT(r->position[1], 5.f);  // gravity (-1, -1, -1) moved it
    // A box deleted is not reused; a sphere is.
    const INT32 box_shape = b->create_box_shape(1, 1, 1);
    const INT32 t = b->create_transform(0, 0, 0);
    const INT32 body = b->create_rigid_body(0, t, box_shape, c_bdd_bullet::SHAPE_BOX, zero);
    const INT32 box = b->add_object(0, b->transform_at(t), b->body_at(body), b->shape_at(2, box_shape), 2);
    EXPECT_EQ(b->find(box)->kind, 1);
    EXPECT_EQ(b->delete_obj_bid(box), box);
    EXPECT_EQ(b->box_reuse_list.size(), 1u);
    EXPECT_EQ(b->delete_obj_bid(first), first);
    EXPECT_EQ(b->delete_obj_bid(first), 0);
    const size_t bodies_before = b->bodies.size();
    EXPECT_EQ(add_sphere(b, 4, 0, 7, 0), first);
    // The reused record keeps its id and takes the new body and shape.
    EXPECT_EQ(b->find(first)->size[0], 4.f);
    EXPECT_EQ(b->find(first)->position[1], 7.f);
    EXPECT_EQ(b->find(first)->body, b->body_at(static_cast<INT32>(bodies_before)));
    // A box added after a box was deleted gets a record of its own.
    const INT32 t2 = b->create_transform(0, 0, 0);
    const INT32 body2 = b->create_rigid_body(0, t2, box_shape, c_bdd_bullet::SHAPE_BOX, zero);
    const INT32 box2 = b->add_object(0, b->transform_at(t2), b->body_at(body2), b->shape_at(2, box_shape), 2);
    EXPECT_GT(box2, box);
    EXPECT_NE(b->find(box2), nullptr);
    // The restart frees everything scripts made; ids keep growing.
    b->reset();
    ASSERT_TRUE(b->step(0));
    EXPECT_TRUE(b->records.empty());
    EXPECT_TRUE(b->bodies.empty());
    EXPECT_TRUE(b->transforms.empty());
    EXPECT_TRUE(b->sphere_shapes.empty() && b->box_shapes.empty() && b->cylinder_shapes.empty());
    EXPECT_TRUE(b->reuse_list.empty() && b->box_reuse_list.empty());
    EXPECT_GT(add_sphere(b, 1, 0, 0, 0), box);
}

TEST_F(Bullet, UpdateStepsByTheClockAndBuildsTheWorldFirst)
{
    c_bdd_bullet* b = make();
    ASSERT_NE(b, nullptr);
    const FLOAT64 saved_time = clock_time, saved_last = time_last;
    clock_time = 10;
    time_last = 10 - 1.0 / 60;
    b->update();  // the first update rebuilds
    ASSERT_NE(b->world, nullptr);
    b->set_gravity(0, 10, 0);
    const INT32 id = add_sphere(b, 1, 0, 0, 0);
    clock_time = 10.5;
    b->update();
    const FLOAT32 fallen = b->find(id)->position[1];
    EXPECT_LT(fallen, 0.f);
    EXPECT_FALSE(b->restart_trig);
    // An update at the same frame time steps by the last interval again.
    b->update();
    EXPECT_LT(b->find(id)->position[1], fallen);
    EXPECT_NEAR(b->elapsed, 0.5, 1e-9);
    clock_time = saved_time;
    time_last = saved_last;
}

TEST_F(Bullet, OutOfRangeIdsMakeNothing)
{
    c_bdd_bullet* b = make();
    ASSERT_NE(b, nullptr);
    const FLOAT32 zero[3] = {0, 0, 0};
    EXPECT_EQ(b->shape_at(1, 0), nullptr);
    EXPECT_EQ(b->shape_at(4, 0), nullptr);
    EXPECT_EQ(b->transform_at(-1), nullptr);
    EXPECT_EQ(b->body_at(0), nullptr);
    b->create_sphere_shape(1);
    EXPECT_EQ(b->create_rigid_body(1, 3, 0, 1, zero), 0);  // no transform 3
    EXPECT_TRUE(b->bodies.empty());
    EXPECT_EQ(b->delete_obj_bid(1), 0);  // no world
    // A world that can't be made: each step and each draw says so (the
    // print layer holds the repeats back), the build once.
    b->world_kind = 2;
    b->solver_kind = 0;
    b->reset();
    print_probe probe;
    EXPECT_FALSE(b->step(0.1));
    EXPECT_FALSE(b->step(0.1));
    b->draw_single();
    EXPECT_EQ(b->world, nullptr);
    EXPECT_EQ(probe.count("not a multibody constraint solver ?"), 1);
    EXPECT_EQ(probe.count("No dynamics world !!!"), 3);
}

TEST_F(Bullet, BodiesNeverSleepAndCylindersAreDrawn)
{
    c_bdd_bullet* b = make();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->draw_sphere && b->draw_box && b->draw_cylinder);
    b->rebuild();
    const INT32 id = add_sphere(b, 1, 0, 0, 0);
    c_bullet_obj* r = b->find(id);
    ASSERT_NE(r, nullptr);
    r->body->setGravity(btVector3(0, 0, 0));  // at rest from the start
    r->body->setSleepingThresholds(1e3f, 1e3f);
    for (INT32 i = 0; i < 300; i++)
        ASSERT_TRUE(b->step(1.0 / 60));
    EXPECT_EQ(r->body->getActivationState(), ACTIVE_TAG);
    // A body whose deactivation is disabled keeps that state.
    r->body->forceActivationState(DISABLE_DEACTIVATION);
    ASSERT_TRUE(b->step(1.0 / 60));
    EXPECT_EQ(r->body->getActivationState(), DISABLE_DEACTIVATION);
    delete b;
}

namespace {

// A multiple node that records the instances it is asked to draw.
struct instance_probe {
    static inline INT32 grid_nb = 0;
    static inline std::vector<std::array<FLOAT32, 3>> points, directions;
    static inline bool orient = false;
};

}  // namespace

TEST_F(Bullet, MultipleDrawGivesOneInstancePerDrawnRecord)
{
    const bdd_multiple_services saved = bdd_multiple_service;
    bdd_multiple_services& m = bdd_multiple_service;
    static INT32 node_tag = 0;
    m.node = [] { return static_cast<void*>(&node_tag); };
    m.set_grid = [](void*, const bdd_multiple_grid& g) { instance_probe::grid_nb = g.nb_u; };
    m.orients = [](void*) { return instance_probe::orient; };
    m.sizes = [](void*, FLOAT32* s, INT32* axis) {
        s[0] = s[1] = s[2] = 1;
        *axis = 1;
    };
    m.draw_instance = [](void*, const FLOAT32* p) { instance_probe::points.push_back({p[0], p[1], p[2]}); };
    m.draw_aligned = [](void*, const FLOAT32* p, const FLOAT32*, const FLOAT32* a1, const FLOAT32* a2,
                        const FLOAT32* d) {
        instance_probe::points.push_back({p[0], p[1], p[2]});
        instance_probe::directions.push_back({d[0], d[1], d[2]});
        // The frame is orthogonal.
        EXPECT_NEAR(a1[0] * d[0] + a1[1] * d[1] + a1[2] * d[2], 0, 1e-5);
        EXPECT_NEAR(a2[0] * d[0] + a2[1] * d[1] + a2[2] * d[2], 0, 1e-5);
        EXPECT_NEAR(a1[0] * a2[0] + a1[1] * a2[1] + a1[2] * a2[2], 0, 1e-5);
    };
    m.next = nullptr;
    c_bdd_bullet* b = make();
    ASSERT_NE(b, nullptr);
    b->rebuild();
    add_sphere(b, 1, 1, 2, 3);
    add_sphere(b, 1, -1, 0, 0);
    b->scale = 2;
    const struct {
        bool orient, spheres;
        size_t drawn;
    } cases[] = {{false, true, 2}, {true, true, 2}, {false, false, 0}};
    for (const auto& c : cases) {
        instance_probe::points.clear();
        instance_probe::directions.clear();
        instance_probe::orient = c.orient;
        b->draw_sphere = c.spheres;
        b->draw_multiple();
        EXPECT_EQ(instance_probe::grid_nb, 2);
        ASSERT_EQ(instance_probe::points.size(), c.drawn);
        if (c.drawn > 0) {
            EXPECT_EQ(instance_probe::points[0][0], 2.f);
            EXPECT_EQ(instance_probe::points[0][2], 6.f);
        }
        EXPECT_EQ(instance_probe::directions.size(), c.orient ? c.drawn : 0u);
    }
    delete b;
    bdd_multiple_service = saved;
}
