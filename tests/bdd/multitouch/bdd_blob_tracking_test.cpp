// The blob-tracking module's class and its tracks seen as blobs.
#include <gtest/gtest.h>

#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/multitouch/bdd_img_contour.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {
class BlobTracking : public object_model_test {};
}  // namespace

TEST_F(BlobTracking, TracksAnswerAsBlobsWithTheirIds)
{
    c_bdd_blob_tracking* m = c_obj_ui::obj_new<c_bdd_blob_tracking>(c_root::root);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->get_class_label(), "Blob Tracking");
    EXPECT_STREQ(c_bdd_blob_tracking::get_factory()->get_property("sub_menu"), "Multitouch");
    EXPECT_EQ(c_bdd_blob_tracking::get_factory()->super, c_bdd_blob_base::get_factory());
    EXPECT_EQ(m->get_blob_nb(), 0);
    EXPECT_EQ(m->get_blob(0), nullptr);
    c_bdd_blob_tracking::track t;
    t.blob.id = 3;
    t.id = 9;
    m->tracks.push_back(t);
    ASSERT_EQ(m->get_blob_nb(), 1);
    ASSERT_NE(m->get_blob(0), nullptr);
    EXPECT_EQ(m->get_blob(0)->id, 9);
    EXPECT_EQ(m->get_blob(1), nullptr);
    EXPECT_EQ(m->get_blob(-1), nullptr);
}

TEST_F(BlobTracking, ContourModuleClass)
{
    c_bdd_img_contour* m = c_obj_ui::obj_new<c_bdd_img_contour>(c_root::root);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->get_class_label(), "Image Contour");
    EXPECT_STREQ(c_bdd_img_contour::get_factory()->get_property("sub_menu"), "Image");
    EXPECT_STREQ(c_bdd_img_contour::get_factory()->super->class_name.c_str(), "bdd_img");
    EXPECT_TRUE(m->blobs.empty());
}
