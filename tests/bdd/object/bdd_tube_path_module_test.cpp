// The tube path module on a motion-capture take along x, out 5 m and back
// (a track of 10 m, the module's paths closing on their first frame): the ring count from ring_len, the points of closed and open
// rings, the window of rings, the ring index rule, which changes keep the
// ring settings, the normals of open rings and the OBJ export.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bdd/bdd_multiple.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/object/bdd_tube_path.h"
#include "draw/guf.h"
#include "common/case_folder.h"
#include "object/object_model_fixture.h"

namespace {

using qvk_test::case_folder;

class TubePathModule : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // A TRC take of 52 frames: every marker from x 0 to 5.1 m.
        std::string t = "PathFileType\t4\t(X/Y/Z)\nFrame#\tTime";
        for (int n = 1; n <= 36; n++)
            t += "\tX" + std::to_string(n) + "\tY" + std::to_string(n) + "\tZ" + std::to_string(n);
        t += "\n";
        for (int f = 0; f <= 51; f++) {
            t += std::to_string(f + 1) + "\t" + std::to_string(f / 60.0);
            for (int n = 0; n < 36; n++)
                t += "\t" + std::to_string(f * 100) + "\t0\t0";
            t += "\n";
        }
        const std::string take = (dir.path() / "line.trc").string();
        std::ofstream(take) << t;
        mocap = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
        ASSERT_NE(mocap, nullptr);
        mocap->channel = 0;
        ASSERT_EQ(mocap->load_data_from_filename(take.c_str(), 42), 0);
        ASSERT_TRUE(mocap->set_channel(5));
        tube = c_obj_ui::obj_new<c_bdd_tube_path>(c_root::root);
        ASSERT_NE(tube, nullptr);
        tube->channel = 5;
        tube->node = 1;
    }
    void TearDown() override
    {
        delete tube;
        delete mocap;
        object_model_test::TearDown();
    }
    case_folder dir;
    c_bdd_mocap* mocap = nullptr;
    // Four closed full rings of `segments` segments, built.
    void closed_rings(INT32 segments)
    {
        tube->ring_nb = 4;
        tube->ring_segment_nb = segments;
        tube->angle_range = 1;
        tube->ring_open = false;
        tube->len_after = 1;
        tube->update();
    }
    c_bdd_tube_path* tube = nullptr;
};

FLOAT32 length_of(const FLOAT32* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

}  // namespace

TEST_F(TubePathModule, RingCountFromTheRingLength)
{
    ASSERT_TRUE(mocap->has_data);
    tube->ring_nb_fix = false;
    tube->ring_len = 0.5f;
    tube->update();
    EXPECT_NEAR(tube->len_total, 10, 1e-3);
    EXPECT_EQ(tube->ring_nb, 21);
    EXPECT_EQ(tube->ring_count, 21);
    EXPECT_FALSE(tube->rebuild);
    // Ring 4 sits where the take puts s = 4 x spacing, facing along it.
    FLOAT32 P[3], D[3];
    mocap->get_point_tangent_s(P, D, 1, 4 * (0.5f / tube->len_total));
    EXPECT_NEAR(tube->ring_circle(4)->centre[0], P[0], 1e-4);
    EXPECT_GT(tube->ring_circle(4)->centre[0], 0.5f);
    EXPECT_NEAR(tube->ring_circle(4)->normal[0], 1, 1e-4);
    // ring_len 0: the most rings, ring_len written back (the count alone:
    // 262144 rings are not built here).
    tube->ring_len = 0;
    const FLOAT32 spacing = tube->ring_count_from_length(10);
    EXPECT_EQ(tube->ring_nb, 262144);
    EXPECT_FLOAT_EQ(tube->ring_len, 10.0f / 262144);
    EXPECT_FLOAT_EQ(spacing, (10.0f / 262144) / 10);
    EXPECT_EQ(tube->ring_count_from_length(10), spacing) << "the count stays where it is";
    EXPECT_EQ(tube->ring_nb, 262144);
}

TEST_F(TubePathModule, ClosedAndOpenRings)
{
    closed_rings(32);
    const c_circle* ring = tube->ring_circle(1);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->outline.count, 32);
    EXPECT_FLOAT_EQ(ring->arc, 31.0f / 32) << "a closed full ring leaves out its last segment";
    tube->ring_open = true;
    tube->update();
    ring = tube->ring_circle(1);
    EXPECT_EQ(ring->outline.count, 33);
    EXPECT_FLOAT_EQ(ring->arc, 1);
    // The last point of the open ring meets its first.
    const FLOAT32* p = ring->outline.current;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(p[3 * 32 + k], p[k], 1e-4);
    // The radii are factor x model size x 0.5 (no model node: size 1).
    EXPECT_NEAR(std::hypot(p[1] - ring->centre[1], p[2] - ring->centre[2]), 0.5f, 1e-4);
    // Open rings: the end normals have length 2, the others 1.
    tube->compute_normals();
    const FLOAT32* n = ring->outline.third;
    EXPECT_NEAR(length_of(n), 2, 1e-4);
    EXPECT_NEAR(length_of(n + 3 * 32), 2, 1e-4);
    EXPECT_NEAR(length_of(n + 3 * 7), 1, 1e-4);
}

TEST_F(TubePathModule, WindowAndRingIndices)
{
    struct row {
        bool loop;
        INT32 rings;
        FLOAT32 center, before, after;
        INT32 first, mid, last;
    };
    const row rows[] = {
        {true, 100, 1.25f, 0, 0, 25, 25, 25},   // wrapped into the rings
        {true, 100, 0.5f, 2, 3, 0, 50, 100},    // wider than 1: centre +/- 0.5
        {false, 11, 0.5f, 0.2f, 0.1f, 3, 5, 6},
        {false, 11, 2, 0, 0, 10, 10, 10},       // clamped to s_end
    };
    for (const row& r : rows) {
        tube->loop = r.loop;
        tube->ring_count = r.rings;
        tube->center = r.center;
        tube->len_before = r.before;
        tube->len_after = r.after;
        tube->window_compute();
        EXPECT_EQ(tube->ring_first, r.first) << r.center;
        EXPECT_EQ(tube->ring_center, r.mid) << r.center;
        EXPECT_EQ(tube->ring_last, r.last) << r.center;
        EXPECT_EQ(tube->ring_nb_drawn, r.last - r.first + 1);
    }
    tube->ring_count = 0;
    tube->ring_records_alloc(10);
    tube->loop = true;
    EXPECT_EQ(tube->ring_index(-1), 9);
    tube->loop = false;
    EXPECT_EQ(tube->ring_index(-1), 0);
}

TEST_F(TubePathModule, SegmentChangesKeepTheRingSettingsRingCountChangesReset)
{
    tube->ring_nb = 6;
    tube->update();
    ASSERT_EQ(tube->ring_count, 6);
    tube->set_ring_radius(2, 3, 3);
    tube->ring_segment_nb = 16;
    tube->update();
    EXPECT_EQ(tube->rings[2].radius[0], 3) << "segments changed: settings kept";
    EXPECT_NEAR(tube->ring_circle(2)->radius_x, 1.5f, 1e-6);
    tube->ring_nb = 7;
    tube->update();
    EXPECT_EQ(tube->ring_count, 7);
    EXPECT_EQ(tube->rings[2].radius[0], 1) << "ring count changed: settings reset";
}

TEST_F(TubePathModule, ObjExportOfTwoRings)
{
    tube->ring_nb = 2;
    tube->ring_segment_nb = 32;
    tube->ring_open = false;
    tube->update();
    ASSERT_EQ(tube->ring_count, 2);
    const std::string path = (dir.path() / "tube.obj").string();
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    tube->save_obj_file(f);
    std::fclose(f);
    std::ifstream in(path);
    std::string line, first;
    int v = 0, vn = 0, quads = 0, sections = 0;
    std::string last_face;
    while (std::getline(in, line)) {
        if (first.empty())
            first = line;
        if (line.rfind("v ", 0) == 0)
            ++v;
        if (line.rfind("vn ", 0) == 0)
            ++vn;
        if (line.rfind("f ", 0) == 0) {
            ++quads;
            last_face = line;
        }
        if (line.rfind("# Section", 0) == 0)
            ++sections;
    }
    EXPECT_EQ(first, "# bdd_tube_path") << "a module without a name writes its class's";
    EXPECT_EQ(v, 64);
    EXPECT_EQ(vn, 64);
    EXPECT_EQ(quads, 32);
    EXPECT_EQ(sections, 1);
    EXPECT_EQ(last_face, "f 32//32 1//1 33//33 64//64") << "the closing quad";
}

TEST_F(TubePathModule, NoSourceKeepsTheRebuildPending)
{
    tube->channel = 9;  // no module there
    tube->update();
    EXPECT_EQ(tube->ring_count, 0);
    EXPECT_TRUE(tube->rebuild);
    tube->draw_single();  // nothing to draw, no crash
}

namespace {

// A multiple node that records the row it stands on at each copy.
struct row_node {
    INT32 row = -1, index = -1;
    std::vector<std::pair<INT32, INT32>> copies;  // (row, copy index) of each copy
};
row_node node_rec;

}  // namespace

// Each ring's copies stand on the node's row of that ring, whichever way
// the window is walked, the copy index starting at row x points.
TEST_F(TubePathModule, MultipleDrawPutsEachRingOnItsRow)
{
    tube->ring_nb = 6;
    tube->ring_segment_nb = 4;
    tube->angle_range = 1;
    tube->ring_open = true;
    tube->len_after = 1;
    tube->update();
    ASSERT_GT(tube->ring_last, tube->ring_first);
    const bdd_multiple_services saved = bdd_multiple_service;
    node_rec = {};
    bdd_multiple_service.node = []() -> void* { return &node_rec; };
    bdd_multiple_service.orients = [](void*) { return false; };
    bdd_multiple_service.draw_instance = [](void*, const FLOAT32*) {
        node_rec.copies.emplace_back(node_rec.row, node_rec.index);
    };
    bdd_multiple_service.next = [](void*, bool) { node_rec.index++; };
    bdd_multiple_service.next_row = [](void*) { node_rec.row++; };
    bdd_multiple_service.set_row = [](void*, INT32 row, INT32 row_length) {
        node_rec.row = row;
        node_rec.index = row * row_length;
    };
    tube->draw_multiple();
    bdd_multiple_service = saved;
    const INT32 points = tube->ring_circle(tube->ring_first)->outline.count;
    // Up from the first ring to the centre, then down from the last but one.
    std::vector<INT32> rings;
    for (INT32 i = tube->ring_first; i < tube->ring_center; ++i)
        rings.push_back(tube->ring_index(i));
    for (INT32 i = tube->ring_last - 1; i >= tube->ring_center; --i)
        rings.push_back(tube->ring_index(i));
    ASSERT_EQ(node_rec.copies.size(), rings.size() * static_cast<size_t>(points));
    for (size_t r = 0; r < rings.size(); ++r)
        for (INT32 k = 0; k < points; ++k) {
            const auto& copy = node_rec.copies[r * static_cast<size_t>(points) + static_cast<size_t>(k)];
            EXPECT_EQ(copy.first, rings[r]) << "ring " << rings[r] << " point " << k;
            EXPECT_EQ(copy.second, rings[r] * points + k) << "ring " << rings[r] << " point " << k;
        }
}

// A Tube's update makes room in the shared scratch arrays beyond its
// closed strips' 2n + 2 vertices, so that its strips take the vertex-array
// path.
TEST_F(TubePathModule, TheSharedArraysHoldMoreThanAClosedStrip)
{
    closed_rings(6000);
    ASSERT_GE(tube->section_point_nb, 6000);
    EXPECT_GT(static_cast<INT32>(c_bdd_tube_path::scratch().nb_max), 2 * tube->section_point_nb + 2);
}
