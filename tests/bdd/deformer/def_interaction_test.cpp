// The distance-field and wall-interaction deformers: classes, parameters,
// the wall placement and distances, and the people held by the walls.
#include <gtest/gtest.h>

#include "bdd/deformer/def_interaction.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/row_binding_check.h"

namespace {
// Adds nothing to object_model_test and only gives these tests a suite name; set-up and clean-up
// stay with the base fixture.
class WallInteraction : public object_model_test {};
}  // namespace

// The numbers expected here are what obj_new leaves in the members before a test writes to them,
// so changing a starting value means changing it here too.
TEST_F(WallInteraction, ClassesAndParameters)
{
    c_def_wall_interaction* w = c_obj_ui::obj_new<c_def_wall_interaction>(c_root::root);
    c_def_distance_field* d = c_obj_ui::obj_new<c_def_distance_field>(c_root::root);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(c_def_wall_interaction::get_factory()->is_a("deformer"));
    EXPECT_STREQ(w->get_class_name(), "def_wall_interaction");
    EXPECT_STREQ(d->get_class_name(), "def_distance_field");
    EXPECT_EQ(w->_params.nb, c_def_wall_interaction::PARAM_NB);
    // A new object holds the inactive values.
    EXPECT_FALSE(w->b_debug);
    EXPECT_FLOAT_EQ(w->interaction_dist, 3.f);
    EXPECT_FLOAT_EQ(w->scale, 1.f);
    EXPECT_FLOAT_EQ(d->fish_length, 1.f);
    EXPECT_FLOAT_EQ(d->tangent_ratio, 0.7f);
}

// The test sets no wall positions: it relies on those a new object already has, so moving a wall
// changes the expected distances.
TEST_F(WallInteraction, WallDistances)
{
    c_def_wall_interaction* w = c_obj_ui::obj_new<c_def_wall_interaction>(c_root::root);
    ASSERT_NE(w, nullptr);
    struct distance_case {
        INT32 wall;
        // y is 0 in every case, so these rows say nothing about how height counts.
        FLOAT32 x, y, z, want;
    };
    // Worked from the rows: wall 0 lies along z = -3.9975 and ends at x = 4.835, so x = 6 on the
    // same line gives 6 - 4.835 = 1.165. Wall 4 stands across the room at x = 20.753 and ends at z
    // = 3.9975, so z = 4.9975 beside it gives 1.
    const distance_case cases[] = {
        {0, 2, 0, -1.9975f, 2},        // KL1, inside its span: across z
        {0, 6, 0, -3.9975f, 1.165f},   // past its end: to the nearer end
        {4, 19.753f, 0, 0, 1},         // the end wall, inside the room's width
        {4, 20.753f, 0, 4.9975f, 1},   // beside the room: to its end
        {8, 16, 0, 3.9975f, 0},        // on KR4
    };
    for (const distance_case& c : cases) {
        const FLOAT32 p[3] = {c.x, c.y, c.z};
        // The tolerance absorbs float rounding in differences such as 6 - 4.835; a failing row
        // prints its wall, x and z, and the loop goes on.
        EXPECT_NEAR(wall_distance(w->walls[c.wall], p), c.want, 1e-4) << c.wall << " " << c.x << " " << c.z;
    }
    const FLOAT32 h[3] = {1, 0, 3};
    w->interaction_dist = 1.5f;
    // With a reach of 1.5, wall 5 at z = 3.9975 is near enough to z = 3 and takes the value 2
    // passed in, while wall 0 is 6.9975 away and keeps 0.
    w->add_human(h, 2);
    EXPECT_FLOAT_EQ(w->walls[5].value, 2.f);  // KR1, 0.9975 away
    EXPECT_FLOAT_EQ(w->walls[0].value, 0.f);
    // A reset has to clear the stored person as well as the value, so both are checked.
    w->reset_walls();
    EXPECT_FLOAT_EQ(w->walls[5].value, 0.f);
    EXPECT_FLOAT_EQ(w->walls[5].human[2], 0.f);
}

// Every row of both tables shows the member it is named after.
TEST_F(WallInteraction, EachRowShowsItsMember)
{
    c_def_distance_field* d = c_obj_ui::obj_new<c_def_distance_field>(c_root::root);
    c_def_wall_interaction* w = c_obj_ui::obj_new<c_def_wall_interaction>(c_root::root);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(w, nullptr);
    // Pairs each row name with a member's address, so a row bound to a neighbouring member of the
    // same type is caught too.
    expect_rows_bound(d->_params,
                      {
                          {"active", &d->_active},
                          {"name_symbo", &d->_name_symbo},
                          {"scale", &d->scale},
                          {"max_scaling", &d->max_scaling},
                          {"min_scaling", &d->min_scaling},
                          {"decay_factor", &d->decay_factor},
                          {"tangent_ratio", &d->tangent_ratio},
                          {"bdd_src_01", &d->src_name[0]},
                          {"bdd_src_02", &d->src_name[1]},
                          {"bdd_src_03", &d->src_name[2]},
                          {"bdd_src_04", &d->src_name[3]},
                      },
                      d->get_class_name());
    expect_rows_bound(w->_params,
                      {
                          {"active", &w->_active},
                          {"name_symbo", &w->_name_symbo},
                          {"b_debug", &w->b_debug},
                          {"interaction_dist", &w->interaction_dist},
                          {"scale", &w->scale},
                          {"max_radius", &w->max_radius},
                          {"min_radius", &w->min_radius},
                          {"decay_factor", &w->decay_factor},
                          {"sphere_height", &w->sphere_height},
                          {"flatten_ratio_x", &w->flatten_ratio_x},
                          {"flatten_ratio_y", &w->flatten_ratio_y},
                          {"flatten_ratio_z", &w->flatten_ratio_z},
                      },
                      w->get_class_name());
    EXPECT_EQ(d->_params.nb, c_def_distance_field::PARAM_NB);
}
