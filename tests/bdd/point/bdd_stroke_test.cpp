// The stroke module: dataset selection and its wrap, the keys, the erase
// triggers, the drawn range, recording pen samples (a tablet stand-in gives
// the frame's samples) and the CTRL drag; the dataset paths, the saved
// files (six-digit names, stale and four-digit ones removed) and loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bdd/bdd.h"
#include "bdd/point/point_modules.h"
#include "object/factory.h"
#include "object/param.h"
#include "common/case_folder.h"
#include "object/object_model_fixture.h"

namespace {

// Runs a stroke module without tablet or window: the fixture swaps the entries of the global
// bdd_stroke_service for lambdas that read frame_samples and ctrl_held. A test sets these two or
// the module's parameters, calls update() and checks the strokes, counts and origin that come out.
// fill() puts strokes straight into the current dataset, so the erase and range tests need no
// recording. The last two tests call the path, save and load methods directly, without update().
// TearDown deletes the module before it puts the services back, since the table is shared by the
// whole program.
std::vector<st_tablet_point> frame_samples;
// At namespace scope because the service lambdas capture nothing and so can reach only objects
// with static storage.
bool ctrl_held = false;

class StrokeModule : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
        // The copy has to come before the assignments below; taken later, it would make TearDown
        // restore the lambdas.
        saved = bdd_stroke_service;
        frame_samples.clear();
        ctrl_held = false;
        bdd_stroke_service.samples = [](INT32* nb) -> const st_tablet_point* {
            *nb = static_cast<INT32>(frame_samples.size());
            // The samples are lent, not consumed: the same ones are handed out again until a test
            // assigns others. An empty frame gives a count of 0 and a null pointer.
            return frame_samples.empty() ? nullptr : frame_samples.data();
        };
        bdd_stroke_service.ctrl_down = [] { return ctrl_held; };
        bdd_stroke_service.pen = nullptr;
        m = static_cast<c_bdd_stroke*>(c_bdd_stroke::get_factory()->create());
        ASSERT_NE(m, nullptr);
    }
    void TearDown() override
    {
        delete m;
        bdd_stroke_service = saved;
        c_bdd::release_base();
        object_model_test::TearDown();
    }
    // A dataset of strokes, drawn or moves, of one point each.
    void fill(const std::vector<bool>& drawn)
    {
        // The set is made under current_id, which is -42 in a new module, so callers run update()
        // or set current_id first.
        c_strokes_tablet* set = m->make_dataset(m->current_id);
        for (bool d : drawn) {
            auto* s = new c_stroke_tablet();
            s->pen_down = d;
            s->add_point(st_tablet_point{});
            set->strokes.push_back(s);
            // point_count is kept apart from the strokes and must be raised by hand; with one
            // point a stroke it equals the number of strokes.
            set->point_count++;
        }
        m->current = set;
    }
    // The current dataset without any stroke (the module's own clear leaves
    // one empty stroke).
    void empty_current()
    {
        for (c_stroke_tablet* s : m->current->strokes)
            delete s;
        m->current->strokes.clear();
        m->current->point_count = 0;
    }
    static st_tablet_point sample(FLOAT32 x, FLOAT32 y, FLOAT32 z)
    {
        st_tablet_point p;
        p.x = x, p.y = y, p.z = z, p.pressure = 0.5f;
        return p;
    }
    static std::string read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    c_bdd_stroke* m = nullptr;
    bdd_stroke_services saved;
};

TEST_F(StrokeModule, NewModuleStartsOnDatasetOneWithItsTable)
{
    EXPECT_EQ(m->_params.nb, c_bdd_stroke::PARAM_NB);
    EXPECT_EQ(m->dataset_id, 1);
    EXPECT_EQ(m->current_id, -42);
    EXPECT_FLOAT_EQ(m->primitive_size_max, 10);
    EXPECT_FLOAT_EQ(m->draw_phase_end, 1);
    // Rows are looked up by position, so a parameter inserted before one of these shifts it and
    // fails here.
    EXPECT_STREQ(m->_params.get_param(3)->get_name(), "dataset_dir");
    EXPECT_STREQ(m->_params.get_param(47)->get_name(), "ui_intercept");
    m->update();
    EXPECT_EQ(m->current_id, 1);
    EXPECT_EQ(m->current, nullptr);
    EXPECT_EQ(m->stroke_nb, 0);
}

TEST_F(StrokeModule, DatasetNumbersWrapIntoOneTo256)
{
    // Wrapping works as ((n - 1) modulo 256) + 1: 0 gives 256, 257 gives 1 and -1 gives 255. The
    // result is written back to dataset_id as well.
    const struct {
        INT32 asked, selected;
    } cases[] = {{0, 256}, {257, 1}, {-1, 255}, {256, 256}, {12, 12}};
    for (const auto& c : cases) {
        m->dataset_id = c.asked;
        m->update();
        EXPECT_EQ(m->current_id, c.selected) << c.asked;
        EXPECT_EQ(m->dataset_id, c.selected) << c.asked;
    }
}

TEST_F(StrokeModule, KeysSelectEraseAndAreRefusedWithModifiers)
{
    EXPECT_FALSE(m->do_key(275, 1, 0, 0, 0)) << "ui_intercept off takes nothing";
    m->ui_intercept = true;
    m->update();
    // The second argument is 1 for the arrow keys and 0 for character codes; the third holds the
    // modifiers, 1 CTRL, 2 SHIFT and 4 ALT. The selection changes at once, without an update() in
    // between.
    EXPECT_TRUE(m->do_key(274, 1, 0, 0, 0));
    EXPECT_EQ(m->current_id, 256) << "Left at 1";
    EXPECT_TRUE(m->do_key(275, 1, 0, 0, 0));
    EXPECT_EQ(m->current_id, 1) << "Right at 256";
    EXPECT_FALSE(m->do_key(276, 1, 0, 0, 0));
    EXPECT_TRUE(m->do_key(8, 0, 0, 0, 0));
    EXPECT_TRUE(m->erase_drawn_last_trig);
    m->origin[0] = 3;
    EXPECT_TRUE(m->do_key('c', 0, 0, 0, 0));
    EXPECT_EQ(m->origin[0], 0);
    EXPECT_TRUE(m->do_key(8, 0, 1, 0, 0)) << "CTRL+Backspace";
    EXPECT_TRUE(m->erase_all_trig);
    EXPECT_FALSE(m->do_key('c', 0, 1, 0, 0));
    EXPECT_FALSE(m->do_key('c', 0, 2, 0, 0)) << "SHIFT is not consumed";
    EXPECT_FALSE(m->do_key(274, 1, 2, 0, 0));
    EXPECT_FALSE(m->do_key('s', 0, 4, 0, 0)) << "ALT";
    m->update();
    EXPECT_FALSE(m->erase_all_trig) << "cleared at the next update";
}

TEST_F(StrokeModule, EraseTriggers)
{
    m->update();
    fill({true});
    m->erase_last_trig = true;
    m->update();
    ASSERT_NE(m->current, nullptr);
    EXPECT_EQ(m->current->strokes.size(), 1u) << "one empty stroke left";
    EXPECT_TRUE(m->current->strokes[0]->points.empty());
    EXPECT_EQ(m->point_nb, 0);

    empty_current();
    // The erase runs back from the end over the trailing moves up to and including the last drawn
    // stroke. Unlike erase_last_trig above, it leaves no empty stroke behind.
    fill({true, false, false});
    m->erase_drawn_last_trig = true;
    m->update();
    EXPECT_TRUE(m->current->strokes.empty()) << "drawn, move, move: all three";
    EXPECT_EQ(m->stroke_nb, 0);

    fill({false, false});
    m->erase_drawn_last_trig = true;
    m->update();
    EXPECT_EQ(m->current->strokes.size(), 1u) << "move, move: cleared";

    // The clear just tested left one empty stroke, which would be counted with the new ones.
    empty_current();
    fill({true, false, true, false});
    m->erase_move_all_trig = true;
    m->update();
    EXPECT_EQ(m->stroke_nb, 2);
    EXPECT_EQ(m->point_nb, 2);
}

TEST_F(StrokeModule, PhasesGiveTheDrawnRangeAndRangeErases)
{
    m->update();
    std::vector<bool> ten(10, true);
    fill(ten);
    m->draw_phase_begin = 0.25f;
    m->draw_phase_end = 0.5f;
    m->update();
    // 10 strokes x 0.25 = 2.5, cut to 2, and 10 x 0.5 = 5. The end is exclusive: erase_drawn
    // removes strokes 2, 3 and 4, which leaves 7.
    EXPECT_EQ(m->draw_stroke_begin, 2);
    EXPECT_EQ(m->draw_stroke_end, 5);
    m->erase_drawn = true;
    m->update();
    EXPECT_EQ(m->stroke_nb, 7);
    EXPECT_FALSE(m->erase_drawn);
    // With both set, the range is worked out again after the first erase: 6 x 0.5 = 3. An end
    // taken from the 7 strokes would also be 3 but would remove four strokes and leave 2.
    m->erase_before = true;
    m->erase_after = true;
    m->update();
    // 7 strokes: before 0..0 (1 gone), then 6 strokes, after 3..5 gone.
    EXPECT_EQ(m->stroke_nb, 3);
}

TEST_F(StrokeModule, RecordingSplitsStrokesWhereThePenTouchesOrLifts)
{
    m->record_asked = true;
    m->origin[0] = 1;
    // Pen down twice, up twice, down once. Only z differs between the two states, the pressure is
    // 0.5 throughout, so z alone splits the strokes. The list starts with an empty stroke, hence 4
    // strokes for 3 runs.
    frame_samples = {sample(0, 0, 0), sample(0, 0, 0), sample(0, 0, 1), sample(0, 0, 1), sample(2, 0, 0)};
    m->update();
    ASSERT_NE(m->current, nullptr);
    const std::vector<c_stroke_tablet*>& s = m->current->strokes;
    ASSERT_EQ(s.size(), 4u);
    EXPECT_TRUE(s[0]->points.empty());
    EXPECT_FALSE(s[0]->pen_down);
    EXPECT_TRUE(s[1]->pen_down);
    EXPECT_EQ(s[1]->points.size(), 2u);
    EXPECT_FALSE(s[2]->pen_down);
    EXPECT_EQ(s[2]->points.size(), 2u);
    EXPECT_TRUE(s[3]->pen_down);
    ASSERT_EQ(s[3]->points.size(), 1u);
    EXPECT_FLOAT_EQ(s[3]->points[0].x, 1) << "stored minus the origin";
    EXPECT_EQ(m->point_nb, 5);
    EXPECT_TRUE(m->stroking);
    EXPECT_EQ(m->stroke_nb, 4);
}

TEST_F(StrokeModule, CtrlDragMovesTheOriginAndRecordsNothing)
{
    m->record_asked = true;
    ctrl_held = true;
    frame_samples = {sample(0.1f, 0.1f, 0)};
    m->update();
    // The first frame only gives the reference; the second moves the origin by the difference, 0.3
    // - 0.1 = 0.2 and 0.2 - 0.1 = 0.1.
    frame_samples = {sample(0.3f, 0.2f, 0)};
    m->update();
    EXPECT_NEAR(m->origin[0], 0.2f, 1e-6);
    EXPECT_NEAR(m->origin[1], 0.1f, 1e-6);
    EXPECT_EQ(m->origin[2], 0);
    EXPECT_EQ(m->current, nullptr);
    EXPECT_EQ(m->point_nb, 0);
}

TEST_F(StrokeModule, DatasetPathsAndOutsideFolderRefused)
{
    o_str path;
    o_str file;
    file.set("shows/a/strokes.bdd_stroke");
    // The last argument is the number of digits in the stroke's file name; the dataset folder
    // keeps four digits either way.
    ASSERT_TRUE(m->make_dataset_path(path, file, 7, 6));
    EXPECT_STREQ(path.c_str(), "shows/a/dataset_0007/stroke_000000.csv");
    ASSERT_TRUE(m->make_dataset_path(path, file, 7, 4));
    EXPECT_STREQ(path.c_str(), "shows/a/dataset_0007/stroke_0000.csv");
    m->dataset_dir.set("sets");
    ASSERT_TRUE(m->make_dataset_path(path, file, 12, 6));
    EXPECT_STREQ(path.c_str(), "sets/dataset_0012/stroke_000000.csv");
    m->dataset_dir.set("/etc");
    EXPECT_FALSE(m->make_dataset_path(path, file, 12, 6)) << "outside the user folders";
    EXPECT_EQ(m->load_dataset(file, 12, 6), c_bdd_stroke::ERR_NO_DATASET);
}

TEST_F(StrokeModule, SaveWritesSixDigitFilesAndRemovesTheStaleOnes)
{
    qvk_test::case_folder folder;
    const std::string set = folder.at("dataset_0003/");
    std::filesystem::create_directories(set);
    for (const char* n : {"000001", "000002", "000003", "000004", "000005", "0001", "0002"})
        std::ofstream(set + "stroke_" + n + ".csv") << "1,1,1,,1,,,1,\n";
    o_str file;
    file.set(folder.at("strokes.bdd_stroke").c_str());
    EXPECT_EQ(m->save_dataset(file, 3), 0) << "no strokes: nothing touched";
    EXPECT_TRUE(std::filesystem::exists(set + "stroke_000005.csv"));

    // No update() has run here, so the current dataset number is set by hand before fill() uses
    // it.
    m->current_id = 3;
    fill({true, false, true});
    st_tablet_point zero;
    zero.time = 20;
    zero.cursor = 1;
    // One point replaces one point, so point_count stays right.
    m->current->strokes[1]->points = {zero};
    ASSERT_EQ(m->save_dataset(file, 3), 0);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(set))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"stroke_000001.csv", "stroke_000002.csv", "stroke_000003.csv"}));
    // Zero fields are written empty: the time comes first and the cursor eighth, with six empty
    // fields between them.
    EXPECT_EQ(read(set + "stroke_000002.csv"), "20,,,,,,,1,\n");

    // Read back: the zero point is the same, its stroke a move.
    c_bdd_stroke* other = static_cast<c_bdd_stroke*>(c_bdd_stroke::get_factory()->create());
    // Loaded by a second module, so that nothing can come from strokes still held by the first.
    ASSERT_EQ(other->load_dataset(file, 3, 6), 0);
    c_strokes_tablet* back = other->find_dataset(3);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->strokes.size(), 3u);
    EXPECT_EQ(back->point_count, 3);
    EXPECT_FALSE(back->strokes[1]->pen_down) << "all pressures 0: a move";
    ASSERT_EQ(back->strokes[1]->points.size(), 1u);
    EXPECT_EQ(back->strokes[1]->points[0].time, 20);
    EXPECT_EQ(back->strokes[1]->points[0].cursor, 1);
    EXPECT_EQ(back->strokes[1]->points[0].x, 0);
    // A second load replaces the strokes rather than adding to them.
    ASSERT_EQ(other->load_dataset(file, 3, 6), 0);
    EXPECT_EQ(back->strokes.size(), 3u);
    EXPECT_EQ(back->point_count, 3);
    EXPECT_EQ(other->load_dataset(file, 4, 6), c_bdd_stroke::ERR_NO_DATASET);
    delete other;
}

}  // namespace
