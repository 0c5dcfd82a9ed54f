// The blob-tracking module: its class, its parameter table, the tracks it
// makes of the blob module's blobs frame after frame (ids, ghosts, events,
// filters, outputs), the mouse as a touch, and its drawing colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/multitouch/bdd_img_contour.h"
#include "math/rand.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// Fixture for tests that drive the tracker by hand, one update per frame. The service table, the
// mouse queue and c_bdd_blob::last_updated are shared by the whole process, so each test starts
// with an empty queue and puts the other two back at its end.
class BlobTracking : public object_model_test {
protected:
    void SetUp() override
    {
        // The object model comes up first, since the modules of a test are made under its root.
        object_model_test::SetUp();
        saved_service = blob_tracking_service;
        blob_tracking_mouse_queue().clear();
    }
    void TearDown() override
    {
        blob_tracking_service = saved_service;
        blob_tracking_mouse_queue().clear();
        // This pointer would otherwise go on naming the blob module of the finished test, and a
        // later tracker would take it for a source.
        c_bdd_blob::last_updated = nullptr;
        object_model_test::TearDown();
    }
    // An active tracking module reading the blob module `source`.
    c_bdd_blob_tracking* make()
    {
        // Also sets `source`, which frame() dereferences, so a test calls make() before its first
        // frame(). The contour input, on by construction, is switched off so that the blobs of
        // `source` are the ones tracked.
        auto* m = c_obj_ui::obj_new<c_bdd_blob_tracking>(c_root::root);
        source = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
        m->_active = 1;
        m->read_bdd_blob_as_src = true;
        m->read_bdd_img_contour_as_src = false;
        return m;
    }
    // One frame: the blob module holds blobs at these centres (box 0.02).
    void frame(c_bdd_blob_tracking* m, const std::vector<std::pair<FLOAT32, FLOAT32>>& centres)
    {
        // A frame replaces the whole list: a blob left out of `centres` is missing for that frame,
        // which is how the tests make ghosts and untouches.
        source->blobs.clear();
        for (const auto& c : centres) {
            c_blob b;
            b.valid = true;
            // The sizes are half extents: 0.01 on each side of the centre gives the 0.02 box that
            // blob_out reports as size_x.
            b.set_center_box(c.first, c.second, 0.01f, 0.01f);
            source->blobs.push_back(b);
        }
        // Named again at each frame, because the tracker finds its source through this pointer and
        // a test may have cleared it.
        c_bdd_blob::last_updated = source;
        m->update();
    }
    // Finds a table row by its exact name. The search starts at 1 because slot 0 is the header. An
    // unknown name fails the test but still returns the header, so that the caller has a pointer
    // to go on with.
    static c_param* row(c_obj_ui* obj, C_PCHAR name)
    {
        c_param* header = obj->get_param_header();
        for (INT32 i = 1; header && i <= obj->_params.nb; i++)
            if (std::strcmp(header[i].get_name(), name) == 0)
                return &header[i];
        ADD_FAILURE() << "no row " << name;
        return header;
    }
    // Copies just the first n entries: what lies beyond the event count in touch_id and untouch_id
    // is not part of the frame's events.
    static std::vector<INT32> ids(const INT32* list, INT32 n) { return std::vector<INT32>(list, list + n); }
    c_bdd_blob* source = nullptr;
    blob_tracking_services saved_service;
};

}  // namespace

// Tracks are put in by hand, without an update, to check the plain blob interface: the id that
// readers get is the tracking id (9), not the id the track was built from (3).
TEST_F(BlobTracking, TracksAnswerAsBlobsWithTheirIds)
{
    c_bdd_blob_tracking* m = c_obj_ui::obj_new<c_bdd_blob_tracking>(c_root::root);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->get_class_label(), "Blob Tracking");
    EXPECT_STREQ(c_bdd_blob_tracking::get_factory()->get_property("sub_menu"), "Multitouch");
    EXPECT_EQ(c_bdd_blob_tracking::get_factory()->super, c_bdd_blob_base::get_factory());
    EXPECT_EQ(m->get_blob_nb(), 0);
    EXPECT_EQ(m->get_blob(0), nullptr);
    c_blob b;
    b.id = 3;
    c_blob_track t(b);
    EXPECT_EQ(t.id_tracking, 3);
    // -1 marks a track that continues no record of the frame before.
    EXPECT_EQ(t.prev_index, -1);
    t.id_tracking = 9;
    m->blobs.push_back(t);
    // The count is a field of its own beside the vector, so both are set here.
    m->blob_nb = 1;
    ASSERT_EQ(m->get_blob_nb(), 1);
    ASSERT_NE(m->get_blob(0), nullptr);
    EXPECT_EQ(m->get_blob(0)->id, 9);
    // One past the end and below zero both answer null, so a caller may probe an index without
    // checking it first.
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
    EXPECT_TRUE(m->blobs_kept.empty());
}

// Guards the row numbers as well as the names. The output groups are 15 rows apart (134, 149), so
// group 32 starts at 134 + 31 x 15 = 599 and its fifteenth row, blob_32_ghost, is 613. A row added
// or removed earlier in the table shifts these numbers.
TEST_F(BlobTracking, TableRowsAndInactiveValues)
{
    c_bdd_blob_tracking* m = c_obj_ui::obj_new<c_bdd_blob_tracking>(c_root::root);
    ASSERT_EQ(m->_params.nb, 614);
    struct named_row {
        INT32 row;
        C_PCHAR name;
    };
    const named_row rows[] = {{3, "active"},         {54, "Bdd_ui_pref->"},     {134, "blob_01..."},
                              {135, "blob_01_id_tracking"}, {149, "blob_02..."}, {613, "blob_32_ghost"},
                              {67, "touch_event_nb"}, {99, "touch_id_32"},     {133, "untouch_id_32"}};
    for (const named_row& r : rows)
        EXPECT_STREQ(m->_params.get_param(r.row)->get_name(), r.name) << "row " << r.row;
    // The values a module is constructed with differ from the defaults of its table: blob_max_nb
    // is 32 here and 16 once param_set_to_def() has run. Code that makes a module without setting
    // its defaults gets this first set.
    EXPECT_FALSE(m->_active);
    EXPECT_EQ(m->tuio_silent_frame_max_nb, 32);
    EXPECT_EQ(m->blob_max_nb, 32);
    EXPECT_EQ(m->matrix.iteration_max, 50000);
    EXPECT_EQ(m->matrix.branch_try_max, 4);
    EXPECT_EQ(m->draw_mode, 1);
    EXPECT_EQ(m->frames_nb, 2);
    EXPECT_FLOAT_EQ(m->tuio_in_blob_size_factor, 0.01f);
    EXPECT_TRUE(m->matrix_use);
    EXPECT_TRUE(m->read_bdd_img_contour_as_src);
    // blob_nb is a result of the tracking, so its row is locked; the odd value 7 shows whether the
    // reset wrote to it.
    m->blob_nb = 7;
    m->param_set_to_def();
    EXPECT_TRUE(m->_active);
    EXPECT_EQ(m->tuio_silent_frame_max_nb, 60);
    EXPECT_EQ(m->blob_max_nb, 16);
    EXPECT_EQ(m->matrix.iteration_max, 100000);
    EXPECT_EQ(m->matrix.branch_try_max, 1);
    EXPECT_EQ(m->draw_mode, 0);
    EXPECT_EQ(m->frames_nb, 16);
    EXPECT_EQ(m->blob_nb, 7) << "a locked row keeps its value";
}

// Texts outside a row's range end at the nearest limit instead of being refused. A filter stops at
// 0.999 because the coefficient is the weight of the last output: at 1 a track would never leave
// its first value.
TEST_F(BlobTracking, TextValuesAreClampedAndLockedRowsRefuse)
{
    c_bdd_blob_tracking* m = c_obj_ui::obj_new<c_bdd_blob_tracking>(c_root::root);
    m->param_attach();
    struct text_case {
        C_PCHAR name, text;
        double want;
    };
    // The limit of iteration_max is 2147483520, which is 2^31 - 128, the largest float below 2^31.
    // 2147483647 itself would round up to 2^31 as a float and no longer fit an INT32.
    const text_case cases[] = {{"blob_max_nb", "0", 1},   {"osc_dst", "9", 3},     {"net_verbose_in", "-1", 0},
                               {"filter", "1", 0.999f},   {"frames_nb", "1", 2},   {"iteration_max", "2147483647", 2147483520.0},
                               {"draw_mode", "last", 2}, {"draw_mode", "TRACKING", 1}};
    for (const text_case& c : cases) {
        c_param* p = row(m, c.name);
        c_param::set_value_from_str(p, c.text);
        EXPECT_DOUBLE_EQ(p->get_value_as_double(), c.want) << c.name << " = " << c.text;
    }
    // Row names count from 1 and the array from 0, so blob_05_x is blob_out[4].x. It is an output
    // row, and the text "3" leaves it at 0.25.
    m->blob_out[4].x = 0.25f;
    c_param::set_value_from_str(row(m, "blob_05_x"), "3");
    EXPECT_FLOAT_EQ(m->blob_out[4].x, 0.25f);
}

TEST_F(BlobTracking, GhostKeepsItsIdOneFrameThenEnds)
{
    c_bdd_blob_tracking* m = make();
    frame(m, {{0.1f, 0.1f}, {0.5f, 0.5f}});
    ASSERT_EQ(m->blob_nb, 2);
    EXPECT_EQ(ids(m->touch_id, m->touch_event_nb), (std::vector<INT32>{1, 2}));
    // The second blob is missing one frame: a ghost, no event.
    frame(m, {{0.1f, 0.1f}});
    EXPECT_EQ(m->touch_event_nb, 0);
    EXPECT_EQ(m->untouch_event_nb, 0);
    // A ghost still counts in blob_nb and keeps its place in the list, so readers that want
    // present blobs only must ask is_ghost().
    ASSERT_EQ(m->blob_nb, 2);
    EXPECT_TRUE(m->is_ghost(1));
    EXPECT_EQ(m->blobs[1].id_tracking, 2);
    // Back again: id 2 continues.
    frame(m, {{0.1f, 0.1f}, {0.5f, 0.5f}});
    EXPECT_EQ(m->touch_event_nb, 0);
    EXPECT_EQ(m->blobs[1].id_tracking, 2);
    EXPECT_FALSE(m->is_ghost(1));
    // Missing two frames: the untouch comes with the second.
    frame(m, {{0.1f, 0.1f}});
    // The return in between started the count of missing frames again: this first miss makes a
    // ghost once more, and the next one ends the track.
    EXPECT_EQ(m->untouch_event_nb, 0);
    frame(m, {{0.1f, 0.1f}});
    EXPECT_EQ(ids(m->untouch_id, m->untouch_event_nb), (std::vector<INT32>{2}));
    EXPECT_EQ(m->blob_nb, 1);
    EXPECT_EQ(m->filters.count(2), 0u) << "the ended track's filters are released";
}

TEST_F(BlobTracking, FarMoveStartsANewTrack)
{
    c_bdd_blob_tracking* m = make();
    // With no ghost frames a lost track ends in the very frame it is missed, so the untouch of 1
    // and the touch of 2 arrive together.
    m->ghost_frame_nb = 0;
    frame(m, {{0.0f, 0.0f}});
    // Squared distance 1, at the threshold 1: never continued.
    frame(m, {{1.0f, 0.0f}});
    EXPECT_EQ(m->blobs[0].id_tracking, 2);
    EXPECT_EQ(ids(m->touch_id, m->touch_event_nb), (std::vector<INT32>{2}));
    EXPECT_EQ(ids(m->untouch_id, m->untouch_event_nb), (std::vector<INT32>{1}));
    // A move of 0.1 is a squared distance of 0.01, well under the threshold, so id 2 goes on.
    frame(m, {{0.9f, 0.0f}});
    EXPECT_EQ(m->blobs[0].id_tracking, 2);
}

// A move shorter than min_dist leaves x and y where they were, while dx and dy still tell the
// measured move.
TEST_F(BlobTracking, SmallMoveHoldsThePositionAndShowsTheMove)
{
    c_bdd_blob_tracking* m = make();
    m->min_dist = 0.05f;
    frame(m, {{0.5f, 0.5f}});
    // The distance is sqrt(0.02^2 + 0.01^2), about 0.022, below the 0.05 limit.
    frame(m, {{0.52f, 0.51f}});
    EXPECT_FLOAT_EQ(m->blobs[0].x, 0.5f);
    EXPECT_FLOAT_EQ(m->blobs[0].y, 0.5f);
    EXPECT_NEAR(m->blobs[0].dx, 0.02f, 1e-6);
    EXPECT_NEAR(m->blobs[0].dy, 0.01f, 1e-6);
    frame(m, {{0.6f, 0.5f}});
    EXPECT_FLOAT_EQ(m->blobs[0].x, 0.6f);
    // The move is measured from the held 0.5, not from the unused 0.52: 0.6 + 0.1 = 0.7, where the
    // other would give 0.68.
    EXPECT_NEAR(m->blobs[0].x_predicted, 0.7f, 1e-6);
}

// The largest id is still handed out, and the numbering then starts again at 1, leaving out 0.
TEST_F(BlobTracking, IdWrapsAfterTheLargest)
{
    c_bdd_blob_tracking* m = make();
    m->id_next = 1073741822;
    frame(m, {{0.1f, 0.1f}});
    EXPECT_EQ(m->blobs[0].id_tracking, 1073741822);
    EXPECT_EQ(m->id_next, 1);
}

TEST_F(BlobTracking, FilterSmoothsXOnlyAndHasNoJumpOnChange)
{
    c_bdd_blob_tracking* m = make();
    m->filter_x = 0.5f;
    frame(m, {{0.0f, 0.0f}});
    // The squared distance 0.32 is under the threshold of 1, so the track and its filter go on:
    // 0.5 x 0 + 0.5 x 0.4 = 0.2 in x. No coefficient is set for y, which passes straight through.
    frame(m, {{0.4f, 0.4f}});
    EXPECT_NEAR(m->blobs[0].x_filtered, 0.2f, 1e-6);
    EXPECT_FLOAT_EQ(m->blobs[0].y_filtered, 0.4f);
    // A new coefficient applies from the next value on, continuing from
    // the last output: 0.3 with 0.5 still, then 0.2 x 0.4 + 0.8 x 0.3.
    m->filter_x = 0.8f;
    frame(m, {{0.4f, 0.4f}});
    EXPECT_NEAR(m->blobs[0].x_filtered, 0.3f, 1e-6);
    frame(m, {{0.4f, 0.4f}});
    EXPECT_NEAR(m->blobs[0].x_filtered, 0.32f, 1e-6);
}

TEST_F(BlobTracking, FilterOfOneValue)
{
    st_filter f;
    // A new filter gives its first value unchanged.
    EXPECT_FLOAT_EQ(c_bdd_blob_tracking::do_filter_one(&f, 3, 0.5f), 3);
    EXPECT_FLOAT_EQ(c_bdd_blob_tracking::do_filter_one(&f, 5, 0.5f), 4);
    // A NaN is not let into the output: the last value, 4, is given again.
    EXPECT_FLOAT_EQ(c_bdd_blob_tracking::do_filter_one(&f, NAN, 0.5f), 4);
    print_probe probe;
    // Without a filter the value comes back unchanged, and a line is printed; the probe has to
    // exist before the call to catch it.
    EXPECT_FLOAT_EQ(c_bdd_blob_tracking::do_filter_one(nullptr, 7, 0.5f), 7);
    EXPECT_TRUE(probe.has("do_filter_one() null filter"));
}

// An update writes as many output groups as there are tracks and leaves the rest alone, so old
// values stay in the later groups and readers must stop at blob_nb. The marks 9 and 77 show that
// nothing touched them.
TEST_F(BlobTracking, OutputGroupsBeyondTheCountKeepTheirValues)
{
    c_bdd_blob_tracking* m = make();
    m->blob_out[3].x = 9;
    m->blob_out[31].id_tracking = 77;
    frame(m, {{0.1f, 0.1f}, {0.3f, 0.3f}, {0.6f, 0.6f}});
    ASSERT_EQ(m->blob_nb, 3);
    EXPECT_EQ(m->blob_out[0].id_tracking, 1);
    EXPECT_FLOAT_EQ(m->blob_out[2].x, 0.6f);
    EXPECT_NEAR(m->blob_out[2].size_x, 0.02f, 1e-6);
    EXPECT_FLOAT_EQ(m->blob_out[3].x, 9);
    EXPECT_EQ(m->blob_out[31].id_tracking, 77);
    FLOAT32 p[3] = {1, 1, 1};
    print_probe probe;
    // An index without a track answers id 0 and sets the point to zero; p starts at ones so that
    // the zero is seen to be written.
    EXPECT_EQ(m->get_point_and_id(p, 5), 0);
    EXPECT_TRUE(probe.has("c_bdd_blob_tracking::get_point_and_id() can't find blob index 5"));
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(m->get_point_and_id(p, 2), 3);
    EXPECT_FLOAT_EQ(p[0], 0.6f);
    EXPECT_EQ(c_bdd_blob_tracking::current, m);
}

TEST_F(BlobTracking, NoSourceKeepsTheLastFrame)
{
    c_bdd_blob_tracking* m = make();
    frame(m, {{0.1f, 0.1f}});
    ASSERT_EQ(m->touch_event_nb, 1);
    c_bdd_blob::last_updated = nullptr;
    // With no source the update leaves tracks and events as they are, rather than taking it for a
    // frame without blobs, which would turn the track into a ghost.
    m->update();
    EXPECT_EQ(m->blob_nb, 1);
    EXPECT_EQ(m->touch_event_nb, 1) << "the events stay readable until the next processed frame";
    // A restart is carried out even without a source. It drops tracks, history and filters, then
    // clears its own flag so that it happens once.
    m->restart_trig = true;
    m->update();
    EXPECT_EQ(m->blob_nb, 0);
    EXPECT_TRUE(m->history.empty());
    EXPECT_FALSE(m->restart_trig);
    EXPECT_TRUE(m->filters.empty());
}

namespace {
// The service lambda below captures nothing, so the live mouse state sits at namespace scope,
// where the test can change it between frames.
INT32 mouse_live_x = 0, mouse_live_y = 0;
bool mouse_live_down = false;
}  // namespace

TEST_F(BlobTracking, MouseTouchAndItsWaitAfterTheLastTouch)
{
    c_bdd_blob_tracking* m = make();
    blob_tracking_service.view_rect = [](INT32 rect[4], INT32* h) {
        rect[0] = 0, rect[1] = 0, rect[2] = 200, rect[3] = 100;
        *h = 100;
        return true;
    };
    blob_tracking_service.mouse_live = [](INT32* x, INT32* y, bool* down) {
        *x = mouse_live_x, *y = mouse_live_y, *down = mouse_live_down;
        return true;
    };
    m->use_mouse = true;
    m->use_mouse_when_no_touch = true;
    // No ghost of the real blob may stay on: it has to be gone in the first empty frame, so that
    // blobs[0] is the mouse from there.
    m->ghost_frame_nb = 0;
    frame(m, {{0.1f, 0.1f}});
    ASSERT_EQ(m->blob_nb, 1);
    // The mouse goes down at (50, 25): x 0.25, y (100 - 25) / 100.
    blob_tracking_mouse_queue().push_back({50, 25, 2, 2});
    mouse_live_x = 50, mouse_live_y = 25, mouse_live_down = true;
    // The mouse track, id -1, is in the list from the first frame, but use_mouse_when_no_touch
    // keeps it out of blob_nb for three frames after the last real touch; the fourth counts it.
    // Until then blobs holds more than blob_nb says.
    for (INT32 f = 1; f <= 4; f++) {
        frame(m, {});
        ASSERT_FALSE(m->blobs.empty()) << "frame " << f;
        EXPECT_EQ(m->blobs[0].id_tracking, -1);
        EXPECT_FLOAT_EQ(m->blobs[0].x, 0.25f);
        EXPECT_FLOAT_EQ(m->blobs[0].y, 0.75f);
        EXPECT_TRUE(m->mouse);
        EXPECT_EQ(m->blob_nb, f < 4 ? 0 : 1) << "frame " << f;
    }
    blob_tracking_mouse_queue().push_back({50, 25, 2, 3});
    // mouse_live_down is still true here: the queued release alone ends the touch.
    frame(m, {});
    EXPECT_FALSE(m->mouse);
    EXPECT_EQ(ids(m->untouch_id, m->untouch_event_nb), (std::vector<INT32>{-1}));
}

TEST_F(BlobTracking, DrawColoursByIdAndGhost)
{
    c_bdd_blob_tracking* m = make();
    FLOAT32 c[4];
    struct colour_case {
        INT32 id;
        FLOAT32 r, g, b;
    };
    // Ids 0 and 6 share red, since the palette repeats after six entries. The mouse's id -1 gets a
    // colour of its own, magenta, and must not index below the palette.
    const colour_case cases[] = {{0, 1, 0, 0}, {6, 1, 0, 0}, {-1, 1, 0, 1}, {4, 0, 1, 1}};
    for (const colour_case& k : cases) {
        m->color_drawer.index_color(k.id, 0.5f, c);
        EXPECT_EQ(std::vector<FLOAT32>(c, c + 4), (std::vector<FLOAT32>{k.r, k.g, k.b, 0.5f})) << "id " << k.id;
    }
}

TEST_F(BlobTracking, MultipleDrawPlacesAtTheFilteredPosition)
{
    c_bdd_blob_tracking* m = make();
    // Static because the service lambdas capture nothing; cleared below, since statics outlive one
    // run of the test.
    static std::vector<FLOAT32> placed;
    static std::vector<INT32> chosen;
    placed.clear();
    chosen.clear();
    // Its address serves as a node that is not null; nothing reads the value.
    static int node_mark = 0;
    const bdd_multiple_services saved = bdd_multiple_service;
    // All the services are emptied first, so that only the three set below can act; the saved set
    // is put back right after the draw.
    bdd_multiple_service = {};
    bdd_multiple_service.node = []() -> void* { return &node_mark; };
    bdd_multiple_service.draw_instance = [](void*, const FLOAT32* p) { placed.assign(p, p + 3); };
    bdd_multiple_service.select_instance = [](void*, INT32 id) { chosen.push_back(id); };
    c_blob_track r;
    r.id_tracking = 5;
    r.x_filtered = 0.5f;
    r.y_filtered = 0.5f;
    m->blobs.push_back(r);
    m->model_size[0] = m->model_size[1] = m->model_size[2] = 1;
    m->draw_multiple();
    bdd_multiple_service = saved;
    // Only the filtered position was set on the record, so a place of (1, 1, 0) can come from
    // nothing else. The instance is chosen by tracking id.
    EXPECT_EQ(placed, (std::vector<FLOAT32>{1, 1, 0}));
    EXPECT_EQ(chosen, (std::vector<INT32>{5}));
}

TEST_F(BlobTracking, NetworkSilenceDropsTheTracksWithoutLocalSources)
{
    c_bdd_blob_tracking* m = make();
    frame(m, {{0.1f, 0.1f}});
    ASSERT_EQ(m->blob_nb, 1);
    const size_t filters = m->filters.size();
    ASSERT_GT(filters, 0u);
    // TUIO input without the network: no packet, and the blob module is not read.
    m->tuio_in = true;
    // 32 is the silence limit a module is constructed with: that many silent updates keep the
    // track, and the 33rd drops it. The two blobs passed in would make blob_nb 2 if they were
    // read.
    for (INT32 f = 1; f <= 32; f++) {
        frame(m, {{0.1f, 0.1f}, {0.5f, 0.5f}});
        ASSERT_EQ(m->blob_nb, 1) << "frame " << f;
        EXPECT_EQ(m->touch_event_nb, 0);
    }
    frame(m, {{0.1f, 0.1f}});
    EXPECT_EQ(m->blob_nb, 0);
    EXPECT_TRUE(m->blobs.empty());
    EXPECT_EQ(m->untouch_event_nb, 0) << "no untouch for a silence";
    EXPECT_EQ(m->filters.size(), filters) << "the filters stay for the ids that come back";
}

// A received id that comes back after a silence longer than the limit goes
// on from its filters: its blob_01_x_filtered is smoothed from the value it
// had, not started again from the raw position.
TEST_F(BlobTracking, IdBackAfterASilenceGoesOnFromItsFilters)
{
    c_bdd_blob_tracking* m = make();
    m->tuio_in = true;
    m->read_bdd_blob_as_src = false;
    m->filter_x = 0.5f;
    // Stands in for the network: fills a receive buffer with one blob of id 7 and points
    // net_blobs_ready at it before the update. The pointer is set for each packet; a plain
    // update() without it is a silent frame.
    auto received = [&](FLOAT32 x) {
        c_blob b;
        b.valid = true;
        b.id = 7;
        b.set_center_box(x, 0.5f, 0.01f, 0.01f);
        m->net_blobs[0].assign(1, c_blob_track(b));
        m->net_blobs_ready = &m->net_blobs[0];
        m->update();
    };
    received(0.0f);
    received(0.4f);
    ASSERT_EQ(m->blob_nb, 1);
    EXPECT_NEAR(m->blobs[0].x_filtered, 0.2f, 1e-6);
    // The <= makes one update more than the limit, the one that drops the track.
    for (INT32 f = 0; f <= m->tuio_silent_frame_max_nb; f++)
        m->update();
    ASSERT_EQ(m->blob_nb, 0) << "the silence dropped the track";
    received(0.8f);
    ASSERT_EQ(m->blob_nb, 1);
    EXPECT_NEAR(m->blobs[0].x_filtered, 0.5f, 1e-6) << "0.5 x 0.8 + 0.5 x 0.2";
    EXPECT_NEAR(row(m, "blob_01_x_filtered")->get_value_as_real(), 0.5f, 1e-6);
}

// The random point draws twice from the process-wide generator: the record
// from the first draw, the place on its move from the second.
TEST_F(BlobTracking, RandomPointDrawsFromTheSharedGenerator)
{
    c_bdd_blob_tracking* m = make();
    frame(m, {{0.2f, 0.2f}, {0.6f, 0.8f}, {0.9f, 0.1f}});
    frame(m, {{0.3f, 0.2f}, {0.6f, 0.7f}, {0.9f, 0.3f}});
    ASSERT_EQ(m->blob_nb, 3);
    c_rand_lin& shared = rand_lin_shared();
    const c_rand_lin saved = shared;
    // Each seed is run through a private copy of the generator in step with the shared one, so the
    // test knows which record and which place the module must pick.
    for (UINT32 start : {8u, 12345u, 0xDEADBEEFu}) {
        shared.state = start;
        shared.count = 0;
        c_rand_lin copy(start);
        // The low 8 bits of the draw are dropped before the remainder. The 3 is the number of
        // tracks asserted above and has to change with it.
        const c_blob_track& r = m->blobs[(copy.next() >> 8) % 3u];
        const FLOAT32 t = static_cast<FLOAT32>(copy.next() / 4294967295.0);
        FLOAT32 p[3], v[3];
        ASSERT_TRUE(m->get_random_point_and_speed(p, v, 0));
        EXPECT_EQ(shared.count, 2) << start;
        EXPECT_EQ(shared.state, copy.state) << start;
        EXPECT_FLOAT_EQ(v[0], r.dx) << start;
        EXPECT_FLOAT_EQ(v[1], r.dy) << start;
        // t runs from 0 at the present place back to 1 at the place before: with x 0.3, dx 0.1 and
        // t 0.25 the point is at 0.275.
        EXPECT_FLOAT_EQ(p[0], r.x - t * r.dx) << start;
        EXPECT_FLOAT_EQ(p[1], r.y - t * r.dy) << start;
    }
    shared = saved;
}

TEST_F(BlobTracking, RandomPointOnTheLastMove)
{
    c_bdd_blob_tracking* m = make();
    FLOAT32 p[3] = {1, 1, 1}, v[3] = {1, 1, 1};
    // Without tracks the call reports false and still sets the speed to zero, so a caller that
    // ignores the answer gets no stale speed.
    EXPECT_FALSE(m->get_random_point_and_speed(p, v, 0));
    EXPECT_EQ(std::vector<FLOAT32>(v, v + 3), (std::vector<FLOAT32>{0, 0, 0}));
    frame(m, {{0.2f, 0.2f}});
    frame(m, {{0.4f, 0.2f}});
    ASSERT_TRUE(m->get_random_point_and_speed(p, v, 0));
    EXPECT_NEAR(v[0], 0.2f, 1e-6);
    EXPECT_EQ(v[1], 0);
    // The place on the move is random, so x is checked against both ends of the move from 0.2 to
    // 0.4, with a margin for rounding.
    EXPECT_GE(p[0], 0.2f - 1e-6);
    EXPECT_LE(p[0], 0.4f + 1e-6);
    EXPECT_FLOAT_EQ(p[1], 0.2f);
}

// The depth of the drawn frames: one frame drawn is flat; otherwise they
// step from -z by -z / (frames - 1), which with no frame kept yet (the first
// active update) is +z.
TEST_F(BlobTracking, DrawnFramesStepInDepthFromMinusZ)
{
    c_bdd_blob_tracking* m = make();
    const blob_tracking_services saved = blob_tracking_service;
    m->model_size[2] = 2;
    m->frames_nb_to_draw = 3;
    frame(m, {{0.1f, 0.1f}});
    ASSERT_EQ(m->draw_frame_nb, 0) << "no frame kept before the first update";
    EXPECT_FLOAT_EQ(m->draw_z_start, -2);
    // -2 / (0 - 1) = 2. The division stays defined with no frame kept; one frame would divide by
    // zero, hence its flat case.
    EXPECT_FLOAT_EQ(m->draw_z_step, 2);
    frame(m, {{0.1f, 0.1f}});
    ASSERT_EQ(m->draw_frame_nb, 1);
    EXPECT_FLOAT_EQ(m->draw_z_start, 0);
    EXPECT_FLOAT_EQ(m->draw_z_step, 0);
    frame(m, {{0.1f, 0.1f}});
    frame(m, {{0.1f, 0.1f}});
    // The number drawn lags one behind the updates, as the first finds no history: four updates
    // give three frames. The step is then -2 / (3 - 1) = -1.
    ASSERT_EQ(m->draw_frame_nb, 3);
    EXPECT_FLOAT_EQ(m->draw_z_start, -2);
    EXPECT_FLOAT_EQ(m->draw_z_step, -1);
    blob_tracking_service = saved;
}
