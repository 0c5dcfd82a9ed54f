// The motion-capture module's data files: kinds by name, TRC markers, the
// own motion text format, datagrid sequences, segment files, BVH through
// Assimp, HRC sets through the module, the emission, the GL calls of its
// paths, segments and billboard numbers, and the instances it hands to the
// layer's multiple node. Every file is written by hand in the case folder.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/print.h"
#include "base/print_probe.h"
#include "bdd/bdd_multiple.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/object/mocap_bvh.h"
#include "bdd/object/scene_decode.h"
#include "common/case_folder.h"
#include "files/dir.h"
#include "gol/core/gl_dispatch.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

using qvk_test::case_folder;

void write(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream(p) << text;
}

class MocapFiles : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_clock = clock_time;
    }
    void TearDown() override
    {
        clock_time = saved_clock;
        object_model_test::TearDown();
    }
    c_bdd_mocap* make()
    {
        c_bdd_mocap* m = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
        EXPECT_NE(m, nullptr);
        m->channel = 0;
        return m;
    }
    std::string at(const char* name) const { return (dir.path() / name).string(); }
    // A TRC file of `count` frames: marker n of frame f at (f, n, 1000) mm.
    std::string trc(INT32 count, INT32 markers = 36) const
    {
        std::string t = "PathFileType\t4\t(X/Y/Z)\nFrame#\tTime";
        for (INT32 n = 1; n <= 36; n++)
            t += "\tX" + std::to_string(n) + "\tY" + std::to_string(n) + "\tZ" + std::to_string(n);
        t += "\n";
        for (INT32 f = 0; f < count; f++) {
            t += std::to_string(f + 1) + "\t" + std::to_string(f / 60.0);
            for (INT32 n = 0; n < markers; n++)
                t += "\t" + std::to_string(f) + "\t" + std::to_string(n) + "\t1000";
            t += "\n";
        }
        return t;
    }
    case_folder dir;
    FLOAT64 saved_clock = 0;
};

TEST_F(MocapFiles, ALoadedFileIsNamedFromTheDefaultFolder)
{
    std::filesystem::create_directories(dir.path() / "takes");
    write(dir.path() / "takes" / "walk.trc", trc(3));
    ASSERT_EQ(c_dir::push_def(dir.path().string().c_str()), 0);
    c_bdd_mocap* m = make();
    const std::string full = (dir.path() / "takes" / "walk.trc").string();
    m->mocap_filename.set(full.c_str());
    EXPECT_EQ(m->load_data_from_file(full.c_str()), 0);
    EXPECT_STREQ(m->mocap_filename.c_str(), "takes/walk.trc") << "saved from the default folder";
    // A file outside the default folder keeps its whole name.
    const std::string other =
        (dir.path().parent_path() / (dir.path().filename().string() + "_elsewhere.trc")).string();
    write(other, trc(3));
    EXPECT_EQ(m->load_data_from_file(other.c_str()), 0);
    EXPECT_STREQ(m->mocap_filename.c_str(), other.c_str());
    std::filesystem::remove(other);
    delete m;
    c_dir::pop_def();
}

// The layer's data preload reads the module's file once: a second preload
// finds it loaded and reads nothing.
TEST_F(MocapFiles, DataPreloadReadsTheFileOnce)
{
    write(dir.path() / "run.trc", trc(4));
    c_bdd_mocap* m = make();
    m->mocap_filename.set(at("run.trc").c_str());
    print_probe probe;
    c_bdd* module = m;
    EXPECT_EQ(module->load_data(m->_filename.c_str()), 0);
    EXPECT_TRUE(m->loaded);
    EXPECT_TRUE(m->has_data);
    EXPECT_EQ(m->frames, 4);
    EXPECT_EQ(m->node_nb, 36);
    EXPECT_GT(m->path_lengths[0], 0.f) << "marker 1 moves along x from frame to frame";
    EXPECT_EQ(probe.count("MoCap: Reading  trc file"), 1);
    EXPECT_EQ(module->load_data(m->_filename.c_str()), 0);
    EXPECT_EQ(probe.count("MoCap: Reading  trc file"), 1) << "read once";
    EXPECT_EQ(probe.count("not implemented"), 0) << "the module reads its own data";
    delete m;
}

TEST_F(MocapFiles, KindsByTheLastThreeCharacters)
{
    for (const char* name : {"take.TRC", "take.Trc", "taketrc"}) {
        write(at(name), trc(3));
        c_bdd_mocap* m = make();
        EXPECT_EQ(m->load_data_from_file(at(name).c_str()), 0) << name;
        EXPECT_EQ(m->kind, c_bdd_mocap::Kind_trc) << name;
        delete m;
    }
    // Unknown: said once, counted, and tried again by every update.
    c_bdd_mocap* m = make();
    m->mocap_filename.set(at("take.bvh2").c_str());
    print_repeats_reset();  // said again when the case runs again in the process
    print_probe probe;
    m->update();
    m->update();
    EXPECT_FALSE(m->loaded);
    EXPECT_EQ(probe.count("take.bvh2 unknown type."), 1);
    EXPECT_FALSE(m->has_data);
    delete m;
    // An empty name: native data with the 19 default segments.
    m = make();
    m->nb_node = 20;
    m->nb_frame = 10;
    {
        print_probe said;
        EXPECT_EQ(m->load_data_from_file(""), 0);
        EXPECT_EQ(said.count("Allocated : 10 frames for 20 nodes"), 1);
    }
    EXPECT_EQ(m->kind, c_bdd_mocap::Kind_native);
    EXPECT_EQ(m->segments.count, 19);
    EXPECT_EQ(m->segments.pairs[4][0], 7);
    EXPECT_EQ(m->segments.pairs[18][1], 20);
    EXPECT_FALSE(m->has_data);
    delete m;
    // Native rows asking for more than a store holds: refused with one
    // allocation line, 256, no data.
    m = make();
    m->nb_node = 1000000;
    m->nb_frame = 100000;
    {
        print_probe said;
        EXPECT_EQ(m->load_data_from_file(""), 256);
        EXPECT_EQ(said.count("Can't Allocate 100000 frames for 1000000 nodes"), 1);
        // The line as it stands, nothing before it or after it.
        EXPECT_EQ(said.count("alloc_frames"), 0);
        EXPECT_EQ(said.count("floats of a store"), 0);
        EXPECT_EQ(said.count("Allocated : "), 0);
        EXPECT_EQ(said.count("Could not read MoCap data"), 0);
    }
    EXPECT_FALSE(m->has_data);
    EXPECT_TRUE(m->store.empty());
    delete m;
}

TEST_F(MocapFiles, TrcFramesInMetresAndTheirBounds)
{
    write(at("a.trc"), trc(120));
    c_bdd_mocap* m = make();
    ASSERT_EQ(m->load_data_from_file(at("a.trc").c_str()), 0);
    EXPECT_EQ(m->frames, 120);
    EXPECT_EQ(m->node_nb, 36);
    EXPECT_EQ(m->sequences[0].frames, 120);
    EXPECT_EQ(m->frame_by_sec_source, 60.f);
    EXPECT_EQ(m->from, 2);
    const FLOAT32* r = m->store.data() + 7 * m->floats_per_frame + 5 * m->stride;
    EXPECT_FLOAT_EQ(r[0], 0.007f);
    EXPECT_FLOAT_EQ(r[1], 0.005f);
    EXPECT_FLOAT_EQ(r[2], 1.f);
    delete m;
    // A frame without its 36 markers ends the reading with a line; the
    // frames before it stay.
    std::string t = trc(4);
    t += "5\t0.1\t1\t2\t3\n";
    write(at("b.trc"), t);
    m = make();
    print_probe probe;
    EXPECT_EQ(m->load_data_from_file(at("b.trc").c_str()), 0);
    EXPECT_TRUE(probe.has("Pb reading point data"));
    EXPECT_EQ(m->frames, 4);
    delete m;
    // No "Z36": 1024, no data.
    write(at("c.trc"), "nothing here\n");
    m = make();
    EXPECT_EQ(m->load_data_from_file(at("c.trc").c_str()), 1024);
    EXPECT_FALSE(m->has_data);
    EXPECT_TRUE(probe.has("Could not read MoCap data"));
    delete m;
}

// The example of the format: origin max, two nodes, frames 1 and 2.
const char* const example =
    "origin exporter max\n"
    "frame_start 1 frame_end 2 nodes 2\n"
    "node 0 \"Hips_00\"\n"
    "node 1 \"Head_03\"\n"
    "frame 1\n"
    "tra 0 0 90 rot 0 0 0\n"
    "tra 0 0 160 rot 0 10 0\n"
    "frame 2\n"
    "tra 0 1 90 rot 0 0 358 sca 1 1 1\n"
    "TRA 0 1 160 rot 0 12 0 trans 5 5 5\n";

TEST_F(MocapFiles, OwnTextFormat)
{
    write(at("walk.mocap.wux"), example);
    write(at("walk.mocap.bind"), "bind ( Version 0 )\n\t{\n\tBind_00 = \"Hips\" ;\n\tBind_01 = \"Head\" ;\n\t}\n");
    c_bdd_mocap* m = make();
    print_probe probe;
    // "walk" gets ".mocap.wux"; with no datagrid the file is one sequence.
    EXPECT_EQ(m->load_data_from_file(at("walk.mocap.wux").c_str()), 0) << probe.count("rror");
    EXPECT_TRUE(probe.has("No datagrid file"));
    ASSERT_EQ(m->node_nb, 2);
    ASSERT_EQ(m->frames, 2);
    EXPECT_EQ(m->from, 1);
    EXPECT_EQ(m->stride, 10);
    const FLOAT32* f1 = m->store.data();
    const FLOAT32* f2 = f1 + m->floats_per_frame;
    // Frame 1, node 1: translation (0, 0, 90) from max is (0, 90, -0).
    EXPECT_FLOAT_EQ(f1[3], 0);
    EXPECT_FLOAT_EQ(f1[4], 90);
    EXPECT_FLOAT_EQ(f1[5], 0);
    // 358 degrees after 0: unwrapped to -2 degrees, in turns.
    EXPECT_NEAR(f2[2], -0.00556f, 1e-5);
    EXPECT_TRUE(probe.has("Compensate 1 times -> Spin 0 0 1"));
    // TRA read, "trans" skipped: node 2 of frame 2 at (0, 160, -1).
    const FLOAT32* n2 = f2 + m->stride;
    EXPECT_FLOAT_EQ(n2[4], 160);
    EXPECT_FLOAT_EQ(n2[5], -1);
    // Head_03 binds node 2 with number 3 in the first sequence.
    ASSERT_EQ(m->bind_table.size(), 2u);
    EXPECT_EQ(m->bind_table[1], 3);
    EXPECT_TRUE(probe.has("Non zero node Head_03"));
    delete m;

    // A "rot"-only line keeps translation 0 and scale 1; a name without a
    // dot gets ".mocap.wux".
    write(at("spin.mocap.wux"), "frame_start 1 frame_end 1 nodes 1\nnode 0 \"Hips_00\"\nframe 1\nrot 90 0 0\n");
    write(at("spin.bind"), "bind ( Version 0 )\n\t{\n\tBind_00 = \"Hips\" ;\n\t}\n");
    write(at("spin.datagrid"), "spin 1 1\n");
    m = make();
    ASSERT_EQ(m->load_data_from_file(at("spin.wux").c_str()), 0);
    EXPECT_FLOAT_EQ(m->store[0], 0.25f);
    for (INT32 a = 0; a < 3; a++) {
        EXPECT_EQ(m->store[3 + a], 0.f);
        EXPECT_EQ(m->store[6 + a], 1.f);
    }
    delete m;
}

TEST_F(MocapFiles, DatagridSequencesAndSegmentFiles)
{
    // a.wux: frames 1 to 100, one node at x = frame number.
    std::string a = "origin x softimage\nframe_start 1 frame_end 100 nodes 1\nnode 0 \"Hips_00\"\n";
    for (INT32 f = 1; f <= 100; f++)
        a += "frame " + std::to_string(f) + "\ntra " + std::to_string(f) + " 0 0\n";
    write(at("a.wux"), a);
    write(at("take.datagrid"), "a.wux 1 100\nidem 20 60\n");
    write(at("take.bind"), "bind ( Version 0 )\n\t{\n\tBind_00 = \"Hips\" ;\n\t}\n");
    write(at("take.wux"), "");
    write(at("take.segment.csv"), "1,1,\n1 , 1\n");
    c_bdd_mocap* m = make();
    ASSERT_EQ(m->load_data_from_file(at("take.wux").c_str()), 0);
    ASSERT_EQ(m->nb_sequence, 2);
    EXPECT_EQ(m->sequences[0].frames, 100);
    EXPECT_EQ(m->sequences[1].frames, 41);
    EXPECT_EQ(m->sequences[1].start_offset, 19);
    EXPECT_EQ(m->from, 2);
    EXPECT_EQ(m->segments.count, 2);
    // The second sequence's first frame is frame 20 of the file.
    m->sequence_cur = 1;
    m->select_sequence(1);
    m->seq->clamp();
    FLOAT32 p[3];
    ASSERT_TRUE(m->get_point_s(p, 1, 0));
    EXPECT_FLOAT_EQ(p[0], 20.f);
    delete m;

    // A range 1 to 80 on a 50-frame file: the line, and 49 frames kept.
    std::string b = "frame_start 1 frame_end 50 nodes 1\nnode 0 \"Hips_00\"\n";
    for (INT32 f = 1; f <= 50; f++)
        b += "frame " + std::to_string(f) + "\ntra 0 0 0\n";
    write(at("b.wux"), b);
    write(at("short.datagrid"), "b.wux 1 80\n");
    write(at("short.bind"), "bind ( Version 0 )\n\t{\n\tBind_00 = \"Hips\" ;\n\t}\n");
    print_probe probe;
    m = make();
    ASSERT_EQ(m->load_data_from_file(at("short.wux").c_str()), 0);
    EXPECT_TRUE(probe.has("sequence 0 is long of 80 frame when file is 50 frame long"));
    EXPECT_EQ(m->sequences[0].frames, 49);
    delete m;

    // Segment files: 3,4,4,5 gives two; 200 numbers give 64.
    c_mocap_segment s;
    write(at("x.segment.csv"), "3,4,4,5\n");
    s.read_csv(at("x.segment.csv").c_str());
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.pairs[1][1], 5);
    std::string many;
    for (INT32 i = 0; i < 200; i++)
        many += std::to_string(i) + ",";
    write(at("y.segment.csv"), many);
    s.read_csv(at("y.segment.csv").c_str());
    EXPECT_EQ(s.count, 64);
    s.read_csv(at("none.segment.csv").c_str());
    EXPECT_EQ(s.count, 0);

    // Segments naming nodes the data does not have are left out at the
    // load, with one line; the others keep their order.
    write(at("one.wux"), "frame_start 1 frame_end 2 nodes 1\nnode 0 \"Hips_00\"\nframe 1\ntra 0 0 0\nframe 2\ntra 1 0 0\n");
    write(at("one.segment.csv"), "1,7,0,1,-1,1,1,1\n");
    print_probe outside;
    m = make();
    ASSERT_EQ(m->load_data_from_file(at("one.wux").c_str()), 0);
    ASSERT_EQ(m->segments.count, 2);
    EXPECT_EQ(m->segments.pairs[0][0], 0);
    EXPECT_EQ(m->segments.pairs[1][1], 1);
    EXPECT_EQ(outside.count("2 segments name nodes the data does not have (1 nodes): left out"), 1);
    delete m;
}

// Root with six channels at the origin, a child 10 up ending in a site 5
// up; three frames of 0.04 s, the root turned 90 degrees about z in the
// second.
const char* const bvh_text =
    "HIERARCHY\n"
    "ROOT Hips\n{\n\tOFFSET 0 0 0\n\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
    "\tJOINT Spine\n\t{\n\t\tOFFSET 0 10 0\n\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
    "\t\tEnd Site\n\t\t{\n\t\t\tOFFSET 0 5 0\n\t\t}\n\t}\n}\n"
    "MOTION\nFrames: 3\nFrame Time: 0.04\n"
    "0 0 0 0 0 0 0 0 0\n"
    "0 0 0 90 0 0 0 0 0\n"
    "0 0 0 0 0 0 0 0 0\n";

// Motion data of a module that has a suit skeleton takes the skeleton's 24
// segments when no segment file lies beside it; those naming nodes the
// data lacks are left out.
TEST_F(MocapFiles, BvhWithASkeletonTakesTheSkeletonSegments)
{
    const INT32 skeleton[24][2] = {{1, 2},   {2, 8},   {8, 9},   {9, 22},  {22, 24}, {1, 3},   {3, 10},  {10, 11},
                                   {11, 23}, {23, 25}, {1, 4},   {4, 5},   {5, 6},   {6, 7},   {7, 12},  {12, 13},
                                   {13, 14}, {14, 20}, {7, 15},  {15, 16}, {16, 17}, {17, 21}, {7, 18},  {18, 19}};
    write(at("walk.bvh"), bvh_text);
    c_bdd_mocap* m = make();
    m->gypsy_skel = new c_obj();
    ASSERT_EQ(m->load_data_from_filename(at("walk.bvh").c_str(), 42), 0);
    std::vector<std::pair<INT32, INT32>> expected;
    for (const auto& pair : skeleton)
        if (pair[0] <= m->node_nb && pair[1] <= m->node_nb)
            expected.emplace_back(pair[0], pair[1]);
    ASSERT_EQ(m->segments.count, static_cast<INT32>(expected.size()));
    for (INT32 k = 0; k < m->segments.count; k++) {
        EXPECT_EQ(m->segments.pairs[k][0], expected[static_cast<size_t>(k)].first) << k;
        EXPECT_EQ(m->segments.pairs[k][1], expected[static_cast<size_t>(k)].second) << k;
    }
    delete m;
}

TEST_F(MocapFiles, BvhThroughAssimp)
{
    write(at("walk.bvh"), bvh_text);
    c_bdd_mocap* m = make();
    ASSERT_EQ(m->load_data_from_filename(at("walk.bvh").c_str(), 42), 0);
    EXPECT_EQ(m->kind, c_bdd_mocap::Kind_bvh);
    EXPECT_EQ(m->frames, 3);
    EXPECT_FLOAT_EQ(m->frame_by_sec_source, 25.f);
    ASSERT_GE(m->node_nb, 2);
    const FLOAT32* child = m->store.data() + m->floats_per_frame + m->stride;
    EXPECT_NEAR(child[0], -10, 1e-5);
    EXPECT_NEAR(child[1], 0, 1e-5);
    EXPECT_NEAR(child[2], 0, 1e-5);
    EXPECT_GE(m->segments.count, 1);
    EXPECT_EQ(m->segments.pairs[0][0], 1);
    EXPECT_EQ(m->segments.pairs[0][1], 2);
    delete m;

    // Frame 150 of a 100-key channel, after frames 0 to 99, repeats key 99.
    std::string long_take = "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n"
                            "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                            "\tEnd Site\n\t{\n\t\tOFFSET 0 1 0\n\t}\n}\nMOTION\nFrames: 100\nFrame Time: 0.04\n";
    for (INT32 f = 0; f < 100; f++)
        long_take += std::to_string(f) + " 0 0 0 0 0\n";
    write(at("long.bvh"), long_take);
    mocap::c_bvh_data data;
    ASSERT_TRUE(data.load(at("long.bvh").c_str()));
    EXPECT_EQ(data.get_frame_nb(0), 100);
    for (INT32 f = 0; f < 100; f++)
        data.animator->evaluate(f);
    data.animator->evaluate(150);
    EXPECT_FLOAT_EQ(data.animator->order[0]->global.m[3], 99.f);

    // Counts the file's bytes can't hold (a negative count once asked the
    // importer for some hundred gigabytes) are the decoder's to meet: the
    // load fails with one line carrying the reader's words as they are, and
    // the data stays empty.
    const std::string head = "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n"
                             "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                             "\tEnd Site\n\t{\n\t\tOFFSET 0 1 0\n\t}\n}\nMOTION\n";
    // The last row is a file that no reader takes.
    const std::string refused[] = {
        head + "Frames: -2\nFrame Time: 0.04\n0 0 0 0 0 0\n",
        head + "Frames: 1000000\nFrame Time: 0.04\n0 0 0 0 0 0\n",
        std::string("HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n\tCHANNELS 99999 X\n}\nMOTION\nFrames: 1\n"),
        std::string("not a motion file\n"),
    };
    const std::string said = "mocap::BVHFormat::importFromAssimp() scene failed to load with error : ";
    for (const std::string& text : refused) {
        write(at("counts.bvh"), text);
        std::string why;
        ASSERT_EQ(assimp_read(at("counts.bvh").c_str(), 0, nullptr, 0, &why).get(), nullptr) << text;
        ASSERT_FALSE(why.empty()) << text;
        print_probe refusal;
        EXPECT_FALSE(data.load(at("counts.bvh").c_str())) << text;
        EXPECT_EQ(refusal.count(said + why), 1) << text;
        EXPECT_EQ(refusal.count(said + at("counts.bvh") + ": "), 0) << text;
        EXPECT_EQ(data.get_node_nb(), 0);
    }
    // Kinds other than 41, 42 and 57.
    m = make();
    EXPECT_EQ(m->load_data_from_filename(at("walk.bvh").c_str(), 0), -10);
    EXPECT_EQ(m->load_data_from_filename(at("walk.bvh").c_str(), 57), 1024);
    delete m;
}

TEST_F(MocapFiles, HrcSetThroughTheModule)
{
    for (INT32 n = 1; n <= 2; n++) {
        std::string t = "nbkeys 5\n";
        for (INT32 k = 0; k < 5; k++)
            t += "[" + std::to_string(k) + "] position " + std::to_string(n) + " " + std::to_string(k) + " 0\n";
        write(at(("hop" + std::to_string(n) + ".hrc").c_str()), t);
    }
    c_bdd_mocap* m = make();
    ASSERT_EQ(m->load_data_from_file(at("hop1.hrc").c_str()), 0);
    EXPECT_EQ(m->node_nb, 2);
    EXPECT_EQ(m->frames, 5);
    FLOAT32 p[3];
    ASSERT_TRUE(m->get_point_s(p, 2, 0.6f));
    EXPECT_FLOAT_EQ(p[0], 2.f);
    EXPECT_FLOAT_EQ(p[1], 3.f);
    delete m;
}

TEST_F(MocapFiles, EmissionSegments)
{
    c_bdd_mocap* m = make();
    m->nb_node = 20;
    m->nb_frame = 8;
    m->update();
    for (INT32 n = 1; n <= 20; n++) {
        const FLOAT32 p[3] = {static_cast<FLOAT32>(n), 0, 0};
        m->set_live_point(n, p);
    }
    m->update();
    ASSERT_EQ(m->segments.count, 19);
    m->only_hands_for_other = true;
    INT32 fives = 0, nines = 0;
    for (INT32 i = 0; i < 200; i++) {
        const INT32 k = m->random_segment();
        ASSERT_TRUE(k == 5 || k == 9) << k;
        (k == 5 ? fives : nines)++;
    }
    EXPECT_GT(fives, 50);
    EXPECT_GT(nines, 50);
    // One recorded frame: no velocity.
    FLOAT32 p[3] = {7, 7, 7}, v[3] = {7, 7, 7};
    EXPECT_FALSE(m->get_random_point_and_velocity(p, v, 0));
    EXPECT_EQ(p[0], 0.f);
    EXPECT_EQ(v[0], 0.f);
    delete m;
    // File data never has live frames.
    write(at("a.trc"), trc(3));
    m = make();
    ASSERT_EQ(m->load_data_from_file(at("a.trc").c_str()), 0);
    EXPECT_FALSE(m->get_random_point_and_speed(p, v, 0));
    delete m;
}

TEST_F(MocapFiles, AFileTakeEmitsOnItsSegmentsWithoutVelocity)
{
    // Markers 1 and 3 make the one segment; marker n of frame f is at
    // (f, n - 1, 1000) mm, 60 frames a second.
    write(at("a.trc"), trc(3));
    write(at("a.segment.csv"), "1,3\n");
    c_bdd_mocap* m = make();
    ASSERT_EQ(m->load_data_from_file(at("a.trc").c_str()), 0);
    ASSERT_EQ(m->segments.count, 1);
    m->update();
    c_bdd* source = m;
    struct row {
        const char* what;
        FLOAT32 time;
        FLOAT32 x;
    };
    const row rows[] = {{"first frame", 0.f, 0.f}, {"second frame", 1.5f / 60.f, 0.001f}, {"third frame", 2.5f / 60.f, 0.002f}};
    for (const row& r : rows) {
        FLOAT32 p[3] = {7, 7, 7};
        EXPECT_TRUE(source->get_random_point(p, r.time)) << r.what;
        EXPECT_NEAR(p[0], r.x, 1e-6) << r.what;
        EXPECT_GE(p[1], 0.f) << r.what;
        EXPECT_LE(p[1], 0.002f) << r.what;
        EXPECT_NEAR(p[2], 1.f, 1e-6) << r.what;
        // A file never records live frames: no velocity, no point.
        FLOAT32 q[3] = {7, 7, 7}, v[3] = {7, 7, 7};
        EXPECT_FALSE(source->get_random_point_and_velocity(q, v, r.time)) << r.what;
        for (INT32 a = 0; a < 3; a++) {
            EXPECT_EQ(q[a], 0.f) << r.what;
            EXPECT_EQ(v[a], 0.f) << r.what;
        }
        q[0] = v[0] = 7;
        EXPECT_FALSE(source->get_random_point_and_speed(q, v, r.time)) << r.what;
        EXPECT_EQ(q[0], 0.f) << r.what;
        EXPECT_EQ(v[0], 0.f) << r.what;
    }
    delete m;
}

struct gl_counts {
    std::vector<GLenum> modes;
    std::vector<INT32> vertices;  // per begin
    std::vector<std::vector<FLOAT32>> points;
} counted;

void APIENTRY count_begin(GLenum mode)
{
    counted.modes.push_back(mode);
    counted.vertices.push_back(0);
    counted.points.emplace_back();
}
void APIENTRY count_end() {}
void APIENTRY count_vertex(const GLfloat* v)
{
    counted.vertices.back()++;
    counted.points.back().insert(counted.points.back().end(), v, v + 3);
}

TEST_F(MocapFiles, PathsAndSegmentsGlCalls)
{
    const auto saved = qgl::table;
    qgl::table.glBegin = &count_begin;
    qgl::table.glEnd = &count_end;
    qgl::table.glVertex3fv = &count_vertex;
    counted = {};
    c_bdd_mocap* m = make();
    m->draw_single();  // no data: nothing
    EXPECT_TRUE(counted.modes.empty());
    m->nb_node = 6;
    m->nb_frame = 4;
    m->update();
    for (INT32 f = 0; f < 3; f++) {
        for (INT32 n = 1; n <= 6; n++) {
            const FLOAT32 p[3] = {static_cast<FLOAT32>(n), static_cast<FLOAT32>(f), 0};
            m->set_live_point(n, p);
        }
        m->update();
    }
    // Nodes 2 to 5 from start 5 and end 2; resolution 0: one sample each.
    m->draw_node_start = 5;
    m->draw_node_end = 2;
    m->draw_paths();
    ASSERT_EQ(counted.modes.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(counted.modes[i], (GLenum)GL_LINE_STRIP);
        EXPECT_EQ(counted.vertices[i], 1);
        EXPECT_FLOAT_EQ(counted.points[i][0], 2.f + static_cast<FLOAT32>(i));
    }
    // Resolution 1 over a window of width 1: one sample per frame (and the end).
    counted = {};
    m->draw_path_resolution = 1;
    m->draw_paths();
    EXPECT_EQ(counted.vertices[0], 5);
    // An empty segment table: one line of length 0 at node 1.
    counted = {};
    m->segments.count = 0;
    m->draw_segment_start = m->draw_segment_end = 1;
    m->draw_segments();
    ASSERT_EQ(counted.modes.size(), 1u);
    EXPECT_EQ(counted.modes[0], (GLenum)GL_LINES);
    ASSERT_EQ(counted.vertices[0], 2);
    EXPECT_FLOAT_EQ(counted.points[0][0], 1.f);
    EXPECT_FLOAT_EQ(counted.points[0][3], 1.f);
    delete m;
    qgl::table = saved;
}

// A native module of 6 nodes with three live frames: node n at (n, f, 0)
// in frame f.
c_bdd_mocap* six_nodes(c_bdd_mocap* m)
{
    m->nb_node = 6;
    m->nb_frame = 4;
    m->update();
    for (INT32 f = 0; f < 3; f++) {
        for (INT32 n = 1; n <= 6; n++) {
            const FLOAT32 p[3] = {static_cast<FLOAT32>(n), static_cast<FLOAT32>(f), 0};
            m->set_live_point(n, p);
        }
        m->update();
    }
    return m;
}

struct rotation {
    FLOAT32 degrees, x, y, z;
};
std::vector<rotation> rotations;
void APIENTRY count_rotate(GLfloat a, GLfloat x, GLfloat y, GLfloat z)
{
    rotations.push_back({a, x, y, z});
}
FLOAT32 eye_at[3];
bool linked = false;

TEST_F(MocapFiles, BillboardNumbersFaceTheViewCamerasEye)
{
    const auto saved = qgl::table;
    const bdd_layer_services saved_layer = bdd_layer_service;
    qgl::table.glRotatef = &count_rotate;
    qgl::table.glTranslatef = [](GLfloat, GLfloat, GLfloat) {};
    qgl::table.glScalef = [](GLfloat, GLfloat, GLfloat) {};
    qgl::table.glPushMatrix = [] {};
    qgl::table.glPopMatrix = [] {};
    bdd_layer_service.eye = [](FLOAT32 out[3]) {
        std::copy(eye_at, eye_at + 3, out);
        return true;
    };
    bdd_layer_service.layer_from_identity = [] { return linked; };
    c_bdd_mocap* m = six_nodes(make());
    m->draw_node_start = m->draw_node_end = 2;
    m->draw_number = 4;
    FLOAT32 at[3] = {0, 0, 0};
    ASSERT_TRUE(m->get_node_point(2, at));
    // A layer linked to the camera takes d as the node's translation.
    const FLOAT32 linked_yaw = static_cast<FLOAT32>(std::atan2(at[0], at[2]) / (2 * M_PI) + 0.25) * 360;
    const FLOAT32 linked_pitch =
        static_cast<FLOAT32>(-std::atan2(at[1], std::sqrt(at[0] * at[0] + at[2] * at[2])) / (2 * M_PI)) * 360;
    std::vector<rotation> linked_turns = {{linked_yaw, 0, 1, 0}};
    if (linked_pitch != 0)
        linked_turns.push_back({linked_pitch, 0, 0, 1});
    linked_turns.push_back({90, 0, 1, 0});
    // The yaw and pitch turns (degrees about y, then z; 0 not applied), then
    // the 90 degrees of mode "X"; the eye given relative to the node.
    const struct {
        FLOAT32 eye[3];
        bool camera_linked;
        std::vector<rotation> expected;
    } rows[] = {
        // The eye on the +z side of the node: d = (0, 0, -5).
        {{0, 0, 5}, false, {{270, 0, 1, 0}, {90, 0, 1, 0}}},
        // The eye at the node: d = 0, yaw a quarter turn, no pitch.
        {{0, 0, 0}, false, {{90, 0, 1, 0}, {90, 0, 1, 0}}},
        // Above the node: d = (0, -3, 0) looks up, pitch a quarter turn.
        {{0, 3, 0}, false, {{90, 0, 1, 0}, {90, 0, 0, 1}, {90, 0, 1, 0}}},
        {{0, 0, 5}, true, linked_turns},
    };
    for (const auto& row : rows) {
        for (INT32 k = 0; k < 3; k++)
            eye_at[k] = at[k] + row.eye[k];
        linked = row.camera_linked;
        rotations.clear();
        m->draw_numbers();
        std::string seen;
        for (const rotation& r : rotations)
            seen += std::to_string(r.degrees) + " about " + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
                    std::to_string(r.z) + "; ";
        ASSERT_EQ(rotations.size(), row.expected.size()) << seen;
        for (size_t k = 0; k < rotations.size(); k++) {
            EXPECT_NEAR(rotations[k].degrees, row.expected[k].degrees, 1e-3) << seen;
            EXPECT_EQ(rotations[k].x, row.expected[k].x) << seen;
            EXPECT_EQ(rotations[k].y, row.expected[k].y) << seen;
            EXPECT_EQ(rotations[k].z, row.expected[k].z) << seen;
        }
    }
    delete m;
    bdd_layer_service = saved_layer;
    qgl::table = saved;
}

// What the multiple node and the render node were asked.
struct instance_calls {
    bdd_multiple_grid grid;
    INT32 grids = 0;
    std::vector<INT32> selected;  // instance ids, in order
    std::vector<INT32> colours;   // random-colour counters, in order
    std::vector<std::vector<FLOAT32>> points;
    INT32 ends = 0;
} calls;
int node_stand_in = 0;

TEST_F(MocapFiles, InstancesAtTheNodesAndAlongThePaths)
{
    const bdd_multiple_services saved_multiple = bdd_multiple_service;
    const bdd_layer_services saved_layer = bdd_layer_service;
    bdd_multiple_service = {};
    bdd_multiple_service.node = [] { return static_cast<void*>(&node_stand_in); };
    bdd_multiple_service.set_grid = [](void*, const bdd_multiple_grid& g) {
        calls.grid = g;
        calls.grids++;
    };
    bdd_multiple_service.select_instance = [](void*, INT32 id) { calls.selected.push_back(id); };
    bdd_multiple_service.draw_instance = [](void*, const FLOAT32* p) { calls.points.emplace_back(p, p + 3); };
    static bool random;
    random = false;  // also when the case runs again in the process
    bdd_layer_service.random_colors = [] { return random; };
    bdd_layer_service.random_color = [](INT32 counter) { calls.colours.push_back(counter); };
    bdd_layer_service.random_colors_end = [] { calls.ends++; };
    c_bdd_mocap* m = six_nodes(make());
    m->draw_node_start = 5;
    m->draw_node_end = 3;
    // At the nodes: three instances, ids 3 to 5, at the nodes' translations;
    // the counts and steps of a row of three; no random colour asked.
    calls = {};
    m->draw_multiple();
    EXPECT_EQ(calls.grids, 1);
    EXPECT_EQ(calls.grid.nb_u, 3);
    EXPECT_EQ(calls.grid.nb_v, 1);
    EXPECT_EQ(calls.grid.nb_w, 1);
    EXPECT_FLOAT_EQ(calls.grid.step_u, 0.5f);
    EXPECT_EQ(calls.grid.nb, 2);
    EXPECT_EQ(calls.selected, (std::vector<INT32>{3, 4, 5}));
    ASSERT_EQ(calls.points.size(), 3u);
    EXPECT_FLOAT_EQ(calls.points[0][0], 3.f);
    EXPECT_FLOAT_EQ(calls.points[2][0], 5.f);
    EXPECT_TRUE(calls.colours.empty());
    EXPECT_EQ(calls.ends, 0);
    // Random colours: one a node, counted from 0 at each draw, then ended.
    random = true;
    calls = {};
    m->draw_multiple();
    EXPECT_EQ(calls.colours, (std::vector<INT32>{0, 1, 2}));
    EXPECT_EQ(calls.ends, 1);
    // Along the paths, one sample per frame: a node's instances share its
    // id and colour (one step a node); instances only within the step of
    // the previous sample (the first from the origin).
    m->draw_path = true;
    m->draw_path_resolution = 1;
    m->draw_path_step_max = 100;
    calls = {};
    m->draw_path_instances();
    EXPECT_EQ(calls.selected, (std::vector<INT32>{3, 4, 5}));
    EXPECT_EQ(calls.colours, (std::vector<INT32>{0, 1, 2}));
    EXPECT_EQ(calls.ends, 1);
    std::vector<FLOAT32> samples;
    m->path_samples(samples);
    ASSERT_GT(samples.size(), 1u);
    EXPECT_EQ(calls.points.size(), 3 * samples.size());
    // Nodes 3 to 5 are 3 or more away from the origin, their samples at
    // most 2 apart: all but the first of each path.
    m->draw_path_step_max = 2.5f;
    calls = {};
    m->draw_path_instances();
    EXPECT_EQ(calls.selected.size(), 3u);
    EXPECT_EQ(calls.points.size(), 3 * (samples.size() - 1));
    // Without a multiple node nothing is handed over.
    bdd_multiple_service.node = [] { return static_cast<void*>(nullptr); };
    calls = {};
    m->draw_multiple();
    EXPECT_TRUE(calls.selected.empty());
    EXPECT_TRUE(calls.points.empty());
    delete m;
    bdd_layer_service = saved_layer;
    bdd_multiple_service = saved_multiple;
}

}  // namespace

TEST_F(MocapFiles, SegmentLengthsOverNoUsedFrameAreADebugBreak)
{
    c_bdd_mocap* m = make();
    m->nb_node = 20;
    m->nb_frame = 10;
    ASSERT_EQ(m->load_data_from_file(""), 0);
    ASSERT_EQ(m->segments.count, 19);
    m->seq->used = 0;
    {
        print_probe probe;
        m->compute_segment_lengths();
        EXPECT_EQ(probe.count("we should pass by here"), 1);
    }
    // With a frame used nothing is said.
    m->seq->used = 1;
    {
        print_probe probe;
        m->compute_segment_lengths();
        EXPECT_EQ(probe.count("we should pass by here"), 0);
    }
    delete m;
}

// An actor file is never read; the line that names the missing skeleton
// comes only without one.
TEST_F(MocapFiles, ActorFilesNameTheMissingSkeletonOnlyWithoutOne)
{
    const struct {
        const char* name;
        bool skeleton;
        int no_skeleton_lines;
    } rows[] = {{"walk.actor", false, 1}, {"walk.actor", true, 0}, {"", false, 0}};
    for (const auto& r : rows) {
        c_bdd_mocap* m = make();
        if (r.skeleton)
            m->gypsy_skel = new c_obj();
        print_probe said;
        EXPECT_EQ(m->load_actor(r.name), 1024) << r.name << " " << r.skeleton;
        EXPECT_EQ(said.count("No Skeleton for actor file"), r.no_skeleton_lines) << r.name << " " << r.skeleton;
        EXPECT_EQ(said.count(std::string("Could not read MoCap actor ") + r.name + "."), 1) << r.name;
        delete m;
    }
}

// A datagrid list whose line no longer reads when the data is read (it
// changed since the scan) says so; the sequences read before it stay.
TEST_F(MocapFiles, ADatagridLineThatNoLongerReadsIsSaid)
{
    std::string a = "frame_start 1 frame_end 10 nodes 1\nnode 0 \"Hips_00\"\n";
    for (INT32 f = 1; f <= 10; f++)
        a += "frame " + std::to_string(f) + "\ntra " + std::to_string(f) + " 0 0\n";
    write(at("a.wux"), a);
    write(at("take.datagrid"), "a.wux 1 10\nidem 2 6\n");
    write(at("take.wux"), "");
    c_bdd_mocap* m = make();
    ASSERT_EQ(m->load_data_from_file(at("take.wux").c_str()), 0);
    ASSERT_EQ(m->nb_sequence, 2);
    write(at("take.datagrid"), "a.wux 1 10\nidem 2\n");
    {
        print_probe said;
        EXPECT_EQ(m->read_datagrid(at("take.wux").c_str()), 0);
        EXPECT_EQ(said.count("Can't Parse datagrid file " + at("take.datagrid") + "."), 1);
        EXPECT_EQ(m->nb_sequence, 1);
    }
    // A list read to its end says nothing.
    write(at("take.datagrid"), "a.wux 1 10\nidem 2 6\n");
    m->nb_sequence = 2;
    {
        print_probe said;
        EXPECT_EQ(m->read_datagrid(at("take.wux").c_str()), 0);
        EXPECT_EQ(said.count("Can't Parse"), 0);
        EXPECT_EQ(m->nb_sequence, 2);
    }
    delete m;
}

// A node's path length over a sequence without a used frame goes through
// the debug break at each step of the walk.
TEST_F(MocapFiles, PathLengthOverNoUsedFrameIsADebugBreakAtEachStep)
{
    c_bdd_mocap* m = make();
    m->nb_node = 2;
    m->nb_frame = 6;
    ASSERT_EQ(m->load_data_from_file(""), 0);
    m->has_data = true;
    m->sequences[0].frames = 6;
    const struct {
        INT32 used;
        int breaks;
    } rows[] = {{0, 4}, {1, 0}};
    for (const auto& r : rows) {
        m->seq->used = r.used;
        print_probe said;
        m->node_path_length(1);
        EXPECT_EQ(said.count("we should pass by here"), r.breaks) << r.used;
    }
    delete m;
}

