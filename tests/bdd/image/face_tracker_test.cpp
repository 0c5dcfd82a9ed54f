// The face-tracker module's creation and destruction: it makes one face
// tracker (eight empty face records, its two meters) and its own meter, and
// its destruction frees every one of them; a face record takes at most 68
// points.
#include <gtest/gtest.h>

#include <string>

#include "base/print_probe.h"
#include "object/speed.h"
#include "bdd/image/face_tracker.h"
#include "bdd/image/bdd_img_face_tracker.h"
#include "object/object_model_fixture.h"

namespace {
class FaceTracker : public object_model_test {};
}  // namespace

TEST_F(FaceTracker, ModuleMakesOneTrackerAndOneMeterAndFreesThem)
{
    // A first module makes the shared module state, kept while modules live.
    auto* first = c_obj_ui::obj_new<c_bdd_img_face_tracker>(c_root::root);
    ASSERT_NE(first, nullptr);
    const INT32 before = c_obj::nb;
    auto* m = c_obj_ui::obj_new<c_bdd_img_face_tracker>(c_root::root);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->face_tracker, nullptr);
    ASSERT_NE(m->meter_update, nullptr);
    EXPECT_STREQ(m->meter_update->name.c_str(), "update");
    const c_face_tracker& t = *m->face_tracker;
    ASSERT_NE(t.meter_detect, nullptr);
    ASSERT_NE(t.meter_landmark, nullptr);
    EXPECT_STREQ(t.meter_detect->name.c_str(), "detect");
    EXPECT_STREQ(t.meter_landmark->name.c_str(), "landmark");
    // No engine before the first selection, no slot tracked.
    EXPECT_EQ(t.engines[0], nullptr);
    EXPECT_EQ(t.engines[1], nullptr);
    EXPECT_EQ(t.engine, nullptr);
    EXPECT_TRUE(t.actives.empty());
    ASSERT_EQ(t.faces.size(), 8u);
    for (const auto& f : t.faces) {
        EXPECT_EQ(f.point_nb, 0);
        EXPECT_FALSE(f.active);
        EXPECT_EQ(f.history[17][67][1], 0.0);
        EXPECT_EQ(f.points_3d[67][2], 0.0);
        EXPECT_EQ(f.point_valid[67], 0);
    }
    EXPECT_EQ(t.tracker, 0);
    // The tracker and the three meters are objects of their own; all are
    // freed with the module.
    EXPECT_GE(c_obj::nb - before, 4);
    delete m;
    EXPECT_EQ(c_obj::nb, before);
    delete first;
}

TEST_F(FaceTracker, TwoModulesHaveTwoTrackers)
{
    auto* a = c_obj_ui::obj_new<c_bdd_img_face_tracker>(c_root::root);
    auto* b = c_obj_ui::obj_new<c_bdd_img_face_tracker>(c_root::root);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->face_tracker.get(), b->face_tracker.get());
    EXPECT_NE(a->meter_update.get(), b->meter_update.get());
    delete a;
    delete b;
}

TEST(FaceRecord, HoldsAtMost68Points)
{
    const struct {
        INT32 n;
        bool ok;
        INT32 kept;
    } cases[] = {{68, true, 68}, {0, true, 0}, {12, true, 12}, {69, false, 5}, {1000, false, 5}};
    for (const auto& c : cases) {
        c_face_tracker::c_face_info record;
        ASSERT_TRUE(record.set_point_nb(5));
        print_probe probe;
        EXPECT_EQ(record.set_point_nb(c.n), c.ok) << c.n;
        EXPECT_EQ(record.point_nb, c.kept) << c.n;
        const std::string line = "c_face_tracker::c_face_info::set_point_nb() with " + std::to_string(c.n) +
                                 " when maximum is 68.";
        EXPECT_EQ(probe.count(line), c.ok ? 0 : 1) << c.n;
    }
}
