// The camera container: its slots, the camera file names, and saving and
// loading the cameras next to the container's file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/print_probe.h"
#include "tree/cameras.h"
#include "tree/tree_fixture.h"

using namespace tree_test;

class Cameras : public tree_fixture {
protected:
    c_cameras* container()
    {
        c_cameras* c = c_obj_ui::obj_new<c_cameras>(c_root::root);
        c->set_nb(16);
        return c;
    }
};

TEST_F(Cameras, FileNames)
{
    struct name_case {
        const char* container;
        INT32 i;
        const char* want;
    };
    const name_case cases[] = {
        {"x/grp.cams", 0, "x/grp.cam"},   {"x/grp.cams", 1, "x/grp.01.cam"}, {"x/grp.cams", 15, "x/grp.15.cam"},
        {"x/grp", 0, "x/grp.cam"},        {"x/grp", 1, "x/grp.01.cam"},     {"a.b/grp", 12, "a.b/grp.12.cam"},
    };
    for (const name_case& c : cases) {
        o_str out;
        c_cameras::camera_file_name(out, c.container, c.i);
        EXPECT_STREQ(out.c_str(), c.want) << c.container << " " << c.i;
    }
}

TEST_F(Cameras, SlotsAreMadeOnFirstUseAndCheckedAgainstTheCount)
{
    c_cameras* cams = container();
    EXPECT_EQ(cams->lowest, 17);
    EXPECT_EQ(cams->highest, 0);
    print_probe probe;
    EXPECT_EQ(cams->get(16), nullptr);
    EXPECT_EQ(cams->get(-1), nullptr);
    EXPECT_TRUE(probe.has("Index out of range, can't get camera 16"));
    c_obj_ui* cam = cams->get(15);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->_root, cams);
    EXPECT_EQ(cams->get(15), cam);
    EXPECT_EQ(cams->lowest, 15);
    EXPECT_EQ(cams->highest, 15);
    // set_nb with the same count deletes the cameras and keeps the slots.
    cams->set_nb(16);
    EXPECT_EQ(cams->get_nb(), 16);
    EXPECT_EQ(cams->find(15), nullptr);
    cams->set_nb(8);
    EXPECT_TRUE(probe.has("set_nb should not be called this way for now"));
    EXPECT_EQ(cams->get_nb(), 16);
    delete cams;
}

TEST_F(Cameras, SaveWritesOnlyTheCamerasPresentAndLoadMakesThemAgain)
{
    c_cameras* cams = container();
    // Values away from the inactive ones, so that the files hold something.
    for (INT32 i : {0, 3})
        static_cast<env_test::stand_in*>(cams->get(i))->value = 10 + i;
    const std::string base = user_ + "/grp";
    cams->save_do_after((base + ".cams").c_str());
    EXPECT_TRUE(exists(base + ".cam"));
    EXPECT_TRUE(exists(base + ".03.cam"));
    EXPECT_FALSE(exists(base + ".00.cam"));
    EXPECT_FALSE(exists(base + ".01.cam"));
    delete cams;

    c_cameras* loaded = container();
    loaded->load_do_after((base + ".cams").c_str());
    ASSERT_NE(loaded->find(0), nullptr);
    ASSERT_NE(loaded->find(3), nullptr);
    EXPECT_EQ(static_cast<env_test::stand_in*>(loaded->find(3))->value, 13);
    EXPECT_EQ(loaded->find(1), nullptr);
    EXPECT_EQ(loaded->lowest, 0);
    EXPECT_EQ(loaded->highest, 3);
    delete loaded;

    // A container without slots reports camera 0 on load.
    c_cameras* bare = c_obj_ui::obj_new<c_cameras>(c_root::root);
    print_probe probe;
    bare->load_do_after((base + ".cams").c_str());
    EXPECT_TRUE(probe.has("Index out of range, can't get camera 0"));
    delete bare;
}

// A save writes the cameras present and touches no other file: a camera
// file of a slot now empty stays and the next load makes that camera again;
// every slot of the container counts, past 16 too.
TEST_F(Cameras, SaveKeepsTheFilesOfEmptySlotsAndCoversEverySlot)
{
    const std::string base = user_ + "/keep";
    const std::string file = base + ".cams";
    struct save_case {
        INT32 slot_nb;
        std::vector<INT32> present;
    };
    // The first save leaves files for 0, 5 and 18; the second holds 0 and 3
    // only.
    const save_case saves[] = {{20, {0, 5, 18}}, {20, {0, 3}}};
    for (const save_case& c : saves) {
        c_cameras* cams = c_obj_ui::obj_new<c_cameras>(c_root::root);
        cams->set_nb(c.slot_nb);
        for (INT32 i : c.present)
            static_cast<env_test::stand_in*>(cams->get(i))->value = 100 + i;
        cams->save_do_after(file.c_str());
        delete cams;
    }
    for (C_PCHAR suffix : {".cam", ".03.cam", ".05.cam", ".18.cam"})
        EXPECT_TRUE(exists(base + suffix)) << suffix;
    c_cameras* loaded = c_obj_ui::obj_new<c_cameras>(c_root::root);
    loaded->set_nb(20);
    loaded->load_do_after(file.c_str());
    for (INT32 i : {0, 3, 5, 18}) {
        ASSERT_NE(loaded->find(i), nullptr) << i;
        EXPECT_EQ(static_cast<env_test::stand_in*>(loaded->find(i))->value, 100 + i) << i;
    }
    EXPECT_EQ(loaded->find(1), nullptr);
    EXPECT_EQ(loaded->highest, 18);
    delete loaded;
}
