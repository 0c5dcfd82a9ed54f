// The blob receivers: the abstract base and the blob module, its list of
// blobs added and cleared, and the blobs seen as points.
#include <gtest/gtest.h>

#include "bdd/bdd_factory.h"
#include "bdd/point/bdd_blob.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {
class Blob : public object_model_test {};
}  // namespace

TEST_F(Blob, ClassesAndBlobList)
{
    EXPECT_FALSE(c_bdd_blob_base::get_factory()->is_concrete());
    EXPECT_EQ(c_bdd_blob::get_factory()->super, c_bdd_blob_base::get_factory());
    EXPECT_TRUE(c_bdd_blob::get_factory()->is_a("bdd_multiple"));
    c_bdd_blob* m = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->get_blob_nb(), 0);
    m->add_blob(5, 10, 20, 4, 2);
    EXPECT_TRUE(m->changed);
    ASSERT_EQ(m->get_blob_nb(), 1);
    const c_blob* b = m->get_blob(0);
    EXPECT_EQ(b->id, 5);
    EXPECT_EQ(b->x_min, 8.f);
    EXPECT_EQ(b->x_max, 12.f);
    EXPECT_EQ(b->y_min, 19.f);
    EXPECT_EQ(b->y_max, 21.f);
    EXPECT_TRUE(b->outline.empty());
    // Blob centres are the points; outside them there is none.
    FLOAT32 p[3];
    EXPECT_EQ(m->get_point_and_id(p, 0), 5);
    EXPECT_EQ(p[0], 10.f);
    EXPECT_EQ(p[1], 20.f);
    EXPECT_EQ(m->get_point_pt(1), nullptr);
    EXPECT_EQ(m->get_point_and_id(p, -1), 0);
    m->update();
    EXPECT_FALSE(m->changed);
    m->clear_blob();
    EXPECT_EQ(m->get_blob_nb(), 0);
}
