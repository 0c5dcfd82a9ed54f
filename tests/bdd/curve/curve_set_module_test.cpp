// The curve set module as a module: its parameters, the draw range and the
// random point on it, the channel table, the command table, the keys and
// the wheel, and the curve files beside its parameter file.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print_probe.h"
#include "base/print_repeat.h"
#include "bdd/curve/curve_modules.h"
#include "common/case_folder.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/param_focus.h"

namespace {

class CurveModule : public object_model_test {};

void add_points(c_bdd_curve_3d& m, INT32 id, INT32 n)
{
    for (INT32 k = 0; k < n; k++) {
        const FLOAT32 p[3] = {static_cast<FLOAT32>(k), static_cast<FLOAT32>(2 * k), 0};
        m.push_control_point_back(id, p);
    }
}

std::string read_file(const std::filesystem::path& p)
{
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream f(p);
    f << text;
}

c_param* param_named(c_obj_ui& obj, C_PCHAR name)
{
    for (INT32 i = 0; i < obj._params.nb; i++)
        if (obj._params.get_param(i)->data && std::string(obj._params.get_param(i)->data->name.c_str()) == name)
            return obj._params.get_param(i);
    return nullptr;
}

}  // namespace

TEST_F(CurveModule, ParametersAreBoundToTheCurrentCurveAndPoint)
{
    c_bdd_curve_3d m;
    ASSERT_EQ(m._params.nb, c_bdd_curve_3d::PARAM_NB);
    EXPECT_EQ(m.dataset_id, 1);
    EXPECT_TRUE(m.curve_load_save);
    EXPECT_EQ(m.draw_dataset_end, 9999u);
    add_points(m, 1, 3);
    m.update();
    EXPECT_EQ(m.nb_u, 3);
    // pos_x .. pos_z show the current control point; curve_lod the current info.
    m.ui_u = 2;
    m.update();
    EXPECT_EQ(m.cur_point, 2);
    c_param* x = param_named(m, "pos_y");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->storage(), m.cur_curve->control_points + 7);
    c_param* lod = param_named(m, "curve_lod");
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->storage(), &m.cur_info->curve_lod);
    // Without points they show the spare point.
    m.dataset_id = 5;
    m.update();
    EXPECT_EQ(x->storage(), m.spare_point + 1);
    // An edit of curve_type through the info reaches the current curve.
    add_points(m, 5, 4);
    m.cur_info->curve_type = c_curve_3d::TYPE_CATMULL_ROM;
    m.update();
    EXPECT_EQ(m.cur_curve->type, c_curve_3d::TYPE_CATMULL_ROM);
    EXPECT_TRUE(m.cur_curve->valid);
}

TEST_F(CurveModule, DrawRangeAndRandomPoints)
{
    c_bdd_curve_3d m;
    add_points(m, 3, 2);
    add_points(m, 7, 2);
    const struct {
        UINT32 begin, end;
        FLOAT32 s0, s1;
        INT32 first, last;
        bool random;
    } rows[] = {
        {7, 3, 0, 1, 3, 7, true},      // exchanged
        {3, 4, 1, 0, 4, 3, false},     // both ends dropped: empty
        {3, 3, 0.25f, 0.75f, 3, 3, true},
        {4, 6, 0, 1, 4, 6, false},     // no valid curve in range
    };
    for (const auto& r : rows) {
        m.draw_dataset_begin = r.begin, m.draw_dataset_end = r.end;
        m.draw_s_begin = r.s0, m.draw_s_end = r.s1;
        m.update();
        EXPECT_EQ(m.range_first, r.first) << r.begin << " " << r.end;
        EXPECT_EQ(m.range_last, r.last) << r.begin << " " << r.end;
        FLOAT32 p[3] = {9, 9, 9};
        EXPECT_EQ(m.get_random_point(p, 0), r.random) << r.begin;
        if (!r.random) {
            EXPECT_EQ(p[0], 0);
        }
    }
    // On one curve from a quarter to three quarters: points of the middle only.
    m.draw_dataset_begin = m.draw_dataset_end = 3;
    m.draw_s_begin = 0.25f, m.draw_s_end = 0.75f;
    m.update();
    for (int i = 0; i < 200; i++) {
        FLOAT32 p[3];
        ASSERT_TRUE(m.get_random_point(p, 0));
        EXPECT_GE(p[0], 0.25f - 1e-5f);
        EXPECT_LE(p[0], 0.75f + 1e-5f);
    }
}

TEST_F(CurveModule, ErasingAndTheChannelTable)
{
    auto* a = new c_bdd_curve_3d();
    auto* b = new c_bdd_curve_3d();
    add_points(*a, 2, 3);
    a->channel_id = 4;
    a->update();
    EXPECT_EQ(c_bdd_curve_3d::channel_module(4), a);
    b->channel_id = 4;
    b->update();
    EXPECT_EQ(c_bdd_curve_3d::channel_module(4), b) << "the module updated last owns the channel";
    // A module that changes channel leaves its entry; a deleted one too.
    b->channel_id = 9;
    b->update();
    EXPECT_EQ(c_bdd_curve_3d::channel_module(4), nullptr);
    EXPECT_EQ(c_bdd_curve_3d::channel_module(9), b);
    delete b;
    EXPECT_EQ(c_bdd_curve_3d::channel_module(9), nullptr);
    a->update();
    EXPECT_EQ(c_bdd_curve_3d::channel_module(4), a);
    // erase_all empties every curve and clears itself; the current curve is
    // made again, empty.
    a->erase_all = true;
    a->dataset_id = 2;
    a->update();
    EXPECT_FALSE(a->erase_all);
    EXPECT_EQ(a->get_control_point_nb(2), 0);
    EXPECT_EQ(a->cur_id, 2);
    ASSERT_NE(a->cur_curve, nullptr);
    delete a;
    EXPECT_EQ(c_bdd_curve_3d::channel_module(4), nullptr);
}

TEST_F(CurveModule, PointCommands)
{
    c_bdd_curve_3d m;
    add_points(m, 1, 5);
    m.set_point_control_cur(4, false);
    EXPECT_TRUE(m.do_command("point.set_next"));
    EXPECT_EQ(m.cur_point, 0);
    EXPECT_TRUE(m.do_command("point.set_prev"));
    EXPECT_EQ(m.cur_point, 4);
    EXPECT_TRUE(m.do_command("POINT.SET_BEGIN")) << "names are compared without case";
    EXPECT_EQ(m.cur_point, 0);
    // Delete at 0 keeps 0 (now the former point 1); at 3 selects 2.
    EXPECT_TRUE(m.do_command("point.delete"));
    EXPECT_EQ(m.cur_point, 0);
    EXPECT_EQ(m.cur_curve->nb_control_points, 4);
    EXPECT_FLOAT_EQ(m.cur_curve->control_points[0], 1);
    m.set_point_control_cur(3, false);
    EXPECT_TRUE(m.do_command("point.delete"));
    EXPECT_EQ(m.cur_point, 2);
    EXPECT_EQ(m.ui_u, 2);
    // Insert after the current point selects the new one.
    EXPECT_TRUE(m.do_command("point.insert"));
    EXPECT_EQ(m.cur_curve->nb_control_points, 4);
    EXPECT_EQ(m.cur_point, 3);
    // A received selection wraps.
    EXPECT_TRUE(m.do_command("\"set_point_control_cur( 7 )"));
    EXPECT_EQ(m.cur_point, 3);
    EXPECT_TRUE(m.do_command("\"set_point_control_cur( 6 )"));
    EXPECT_EQ(m.cur_point, 2);
    // Texts that are no command with an action.
    for (C_PCHAR text : {"point.set_next ", "curve.insert", "nothing"}) {
        print_probe probe;
        EXPECT_FALSE(m.do_command(text)) << text;
        EXPECT_TRUE(probe.has(std::string("c_bdd_curve_3d::do_command() unknown command ") + text)) << text;
    }
    o_str list;
    EXPECT_TRUE(m.enum_command(&list));
    const std::string text = list.c_str();
    EXPECT_EQ(text.find("set_control_point( dataset, index_u, x,y,z )\nset_point_control_cur( index_u )\n"
                        "point.set_next\n"),
              0u);
    EXPECT_NE(text.find("curve.insert\ncamera.center\n"), std::string::npos);
}

TEST_F(CurveModule, CurveCommandsAndKeys)
{
    c_bdd_curve_3d m;
    add_points(m, 1, 2);
    EXPECT_FALSE(m.do_key(277, 1, 1, 0, 0)) << "nothing while ui_intercept is off";
    m.ui_intercept = true;
    EXPECT_TRUE(m.do_key(272, 1, 1, 0, 0));  // Ctrl+Up: next curve
    EXPECT_EQ(m.cur_id, 2);
    EXPECT_EQ(m.dataset_id, 2);
    EXPECT_TRUE(m.do_key(277, 1, 3, 0, 0));  // Ctrl+Shift+Home: curve 1
    EXPECT_EQ(m.cur_id, 1);
    EXPECT_TRUE(m.do_command("curve.set_prev"));
    EXPECT_EQ(m.cur_id, 9999) << "ids wrap";
    EXPECT_EQ(m.get_control_point_nb(9999), 0);
    EXPECT_TRUE(m.do_command("curve.set_begin"));
    // Ctrl+D does nothing; d deletes; Shift+Up is no key of the module.
    EXPECT_FALSE(m.do_key('d', 0, 1, 0, 0));
    EXPECT_EQ(m.cur_curve->nb_control_points, 2);
    EXPECT_FALSE(m.do_key(272, 1, 2, 0, 0));
    EXPECT_TRUE(m.do_key('d', 0, 2, 0, 0));
    EXPECT_EQ(m.cur_curve->nb_control_points, 1);
    EXPECT_TRUE(m.do_key(276, 1, 0, 0, 0));  // Insert
    EXPECT_EQ(m.cur_curve->nb_control_points, 2);
    EXPECT_FALSE(m.do_key('x', 0, 0, 0, 0));
    // A received point for a curve without points creates it and says so.
    print_probe probe;
    EXPECT_TRUE(m.do_command("\"set_control_point( 3, 0, 1.0, 2.0, 3.0 )"));
    EXPECT_NE(m.curves.find(3), nullptr);
    EXPECT_TRUE(probe.has("c_curve_3d::get_control_point() no control points"));
}

// A point for a curve id outside 1 .. 9999 or a position that is not a
// number (a peer's text, a script) is refused at once: one line, the store
// not grown, no curve changed.
TEST_F(CurveModule, SetControlPointRefusesIdsOutsideTheRangeAndPositionsNotFinite)
{
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"\"set_control_point( 2000000000, 0, 1.0, 2.0, 3.0 )", "curve id 2000000000 is not in 1 .. 9999: refused"},
        {"\"set_control_point( 20000000, 0, 1.0, 2.0, 3.0 )", "curve id 20000000 is not in 1 .. 9999: refused"},
        {"\"set_control_point( 10000, 0, 1.0, 2.0, 3.0 )", "curve id 10000 is not in 1 .. 9999: refused"},
        {"\"set_control_point( 0, 0, 1.0, 2.0, 3.0 )", "curve id 0 is not in 1 .. 9999: refused"},
        {"\"set_control_point( -7, 0, 1.0, 2.0, 3.0 )", "curve id -7 is not in 1 .. 9999: refused"},
        {"\"set_control_point( 1, 0, nan, 2.0, 3.0 )", "control point 0 of curve 1 is not a finite position"},
        {"\"set_control_point( 1, 1, 1.0, inf, 3.0 )", "control point 1 of curve 1 is not a finite position"},
        {"\"set_control_point( 1, 0, 1.0, 2.0, -inf )", "control point 0 of curve 1 is not a finite position"},
    };
    for (const auto& c : cases) {
        c_bdd_curve_3d::point_messages().reset();
        c_bdd_curve_3d m;
        add_points(m, 1, 2);
        const INT32 slots = m.curves.count();
        const FLOAT32 before[3] = {m.get_control_point(1, 0)[0], m.get_control_point(1, 0)[1],
                                   m.get_control_point(1, 0)[2]};
        print_probe probe;
        EXPECT_TRUE(m.do_command(c.text)) << c.text;
        EXPECT_EQ(probe.count(c.line), 1) << c.text;
        EXPECT_EQ(m.curves.count(), slots) << c.text;
        EXPECT_EQ(m.get_control_point_nb(1), 2) << c.text;
        const FLOAT32* after = m.get_control_point(1, 0);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after[0], before[0]) << c.text;
        EXPECT_EQ(after[1], before[1]) << c.text;
        EXPECT_EQ(after[2], before[2]) << c.text;
        EXPECT_EQ(m.get_control_point(1, 1)[1], 2.0f) << c.text;
        EXPECT_EQ(m.get_control_point(2000000000, 0), nullptr) << "nothing made to be read either";
        EXPECT_EQ(m.curves.count(), slots) << c.text;
    }
    c_bdd_curve_3d::point_messages().reset();
    // In range the point is written.
    c_bdd_curve_3d m;
    add_points(m, 9999, 1);
    EXPECT_TRUE(m.do_command("\"set_control_point( 9999, 0, 1.0, 2.0, 3.0 )"));
    EXPECT_EQ(m.get_control_point(9999, 0)[2], 3.0f);
}

TEST_F(CurveModule, WheelMovesAlongTheConstraintAxis)
{
    c_bdd_curve_3d m;
    add_points(m, 1, 2);
    const struct {
        INT32 constraint, axis;
    } rows[] = {{0, 1}, {1, 2}, {2, 1}, {3, 0}, {4, 0}, {5, 1}, {6, 2}};
    for (const auto& r : rows) {
        m.constraint = r.constraint;
        const FLOAT32 before[3] = {m.cur_curve->control_points[0], m.cur_curve->control_points[1],
                                   m.cur_curve->control_points[2]};
        EXPECT_TRUE(m.ui_mouse_wheel(3));
        for (INT32 k = 0; k < 3; k++)
            EXPECT_NEAR(m.cur_curve->control_points[k] - before[k], k == r.axis ? 0.3f : 0.f, 1e-6)
                << r.constraint << " " << k;
    }
    // Without points the wheel does nothing.
    m.do_command("curve.set_next");
    EXPECT_FALSE(m.ui_mouse_wheel(1));
}

// ---------------------------------------------------------------- files

TEST_F(CurveModule, SaveWritesTheCurvesThatHavePoints)
{
    qvk_test::case_folder dir;
    std::filesystem::create_directories(dir.path() / "show");
    const std::string fname = (dir.path() / "show" / "curves.bdd_curve_3d").string();
    // A stale numbered file and an unrelated one.
    write_file(dir.path() / "show" / "curves.curve_data.0005", "1,2,3,\n");
    write_file(dir.path() / "show" / "curves.curve_data.0005.bak", "keep\n");
    c_bdd_curve_3d m;
    const FLOAT32 a[3] = {0, 1, 2}, b[3] = {3.5f, 4, 5};
    m.push_control_point_back(1, a);
    m.push_control_point_back(1, b);
    m.push_control_point_back(12, a);
    m.infos.make(12)->curve_type = c_curve_3d::TYPE_CATMULL_ROM;
    m.infos.make(12)->curve_loop = true;
    m.infos.make(12)->curve_lod = 20;
    EXPECT_EQ(m.save_do_after(fname.c_str()), 0);
    const auto show = dir.path() / "show";
    EXPECT_EQ(read_file(show / "curves.curve_data"), "0,1,2,3.5,4,5,\n");
    EXPECT_EQ(read_file(show / "curves.curve_data.0012"), "0,1,2,\n");
    EXPECT_EQ(read_file(show / "curves.curve_info.0012"),
              "curve_info ( Version 0 )\n{\n\tcurve_type = \"Catmull Rom\" ;\n\tcurve_loop = ON ;\n"
              "\tcurve_lod = 20 ;\n\tcurve_tightness = 0.250000 ;\n}\n");
    EXPECT_TRUE(std::filesystem::exists(show / "curves.curve_info"));
    EXPECT_FALSE(std::filesystem::exists(show / "curves.curve_data.0005")) << "a stale file is removed";
    EXPECT_TRUE(std::filesystem::exists(show / "curves.curve_data.0005.bak"));

    // Loaded back into a new module.
    c_bdd_curve_3d n;
    // Curves the files do not hold keep what they held: 3 (no file) and 20
    // (above the last numbered file).
    n.push_control_point_back(3, a);
    n.push_control_point_back(20, a);
    n.push_control_point_back(20, b);
    EXPECT_EQ(n.load_do_after(fname.c_str()), 0);
    EXPECT_EQ(n.get_control_point_nb(1), 2);
    EXPECT_EQ(n.get_control_point_nb(12), 1);
    EXPECT_EQ(n.get_control_point_nb(3), 1);
    EXPECT_EQ(n.get_control_point_nb(20), 2);
    EXPECT_EQ(n.curves.find(12)->type, c_curve_3d::TYPE_CATMULL_ROM);
    EXPECT_TRUE(n.curves.find(12)->loop);
    EXPECT_EQ(n.infos.find(12)->curve_lod, 20);

    // With curve_load_save off no file is touched.
    std::filesystem::remove(show / "curves.curve_data.0012");
    m.curve_load_save = false;
    m.save_do_after(fname.c_str());
    EXPECT_FALSE(std::filesystem::exists(show / "curves.curve_data.0012"));
    n.curve_load_save = false;
    n.clear_control_points(1);
    n.load_do_after(fname.c_str());
    EXPECT_EQ(n.get_control_point_nb(1), 0);
}

// The curve files' save and load hold their two names on the calling
// thread's stack of file names and give both back: afterwards the stack is
// as deep as before, and its first two entries hold curve 1's data and
// settings file names (nested file reads use the entries past them).
TEST_F(CurveModule, TheFileNamesComeFromTheFileNameStack)
{
    qvk_test::case_folder dir;
    const std::string base = (dir.path() / "curves").string();
    const std::string fname = base + ".bdd_curve_3d";
    c_bdd_curve_3d m;
    add_points(m, 1, 2);
    add_points(m, 3, 1);
    for (const bool save : {true, false}) {
        fname_stack_reset();
        if (save)
            EXPECT_EQ(m.save_do_after(fname.c_str()), 0);
        else
            EXPECT_EQ(m.load_do_after(fname.c_str()), 0);
        EXPECT_EQ(fname_stack_depth(), 0) << save;
        const o_str* first = fname_stack_push_raw();
        const o_str* second = fname_stack_push_raw();
        EXPECT_EQ(std::string(first->c_str()), base + ".curve_data") << save;
        EXPECT_EQ(std::string(second->c_str()), base + ".curve_info") << save;
        fname_stack_pop();
        fname_stack_pop();
    }
    fname_stack_reset();
    EXPECT_TRUE(std::filesystem::exists(base + ".curve_data.0003")) << "the numbered names are formed from them";
    EXPECT_EQ(m.get_control_point_nb(3), 1);
}

TEST_F(CurveModule, FileNamesAndSettingsFiles)
{
    const struct {
        const char *fname, *base;
    } names[] = {{"show/curves.bdd_curve_3d", "show/curves"},
                 {"my.show/curves", "my.show/curves"},
                 {".hidden", ".hidden"},
                 {"a.b.c", "a.b"}};
    for (const auto& r : names)
        EXPECT_EQ(c_bdd_curve_3d::curve_file_base(r.fname), r.base) << r.fname;
    EXPECT_EQ(c_bdd_curve_3d::curve_file_name("x", "curve_data", 1), "x.curve_data");
    EXPECT_EQ(c_bdd_curve_3d::curve_file_name("x", "curve_info", 42), "x.curve_info.0042");

    qvk_test::case_folder dir;
    const auto info = dir.path() / "c.curve_info";
    const struct {
        const char* text;
        INT32 type;
        bool loop;
        INT32 lod;
        FLOAT32 tightness;
        bool ok;
    } files[] = {
        {"curve_info ( Version 0 )\n{\n\tcurve_type = \"Linear spline\" ;\n\tcurve_loop = OFF ;\n\tcurve_lod = 7 ;\n"
         "\tcurve_tightness = 0.5 ;\n}\n",
         0, false, 7, 0.5f, true},
        {"x\n\n  \n{\n\t\tcurve_type = \"Other\" ;\n\n\tcurve_loop = ON ;\n \tcurve_lod = 9 ;\n"
         "\tcurve_tightness = 1.5 ;\n}\n",
         1, true, 9, 1.5f, true},
        // Cut after curve_loop: type and loop read, lod and tightness kept.
        {"curve_info ( Version 0 )\n{\n\tcurve_type = \"Linear\" ;\n\tcurve_loop = OFF ;\n", 0, false, 33, 3.f,
         false},
        // A level of detail outside 2 .. 8192 (it sizes the computed curve)
        // or a tightness that is no number is a bad line: the value is kept.
        {"curve_info ( Version 0 )\n{\n\tcurve_type = \"Linear\" ;\n\tcurve_loop = OFF ;\n\tcurve_lod = 2147483647 ;\n"
         "\tcurve_tightness = 0.5 ;\n}\n",
         0, false, 33, 3.f, false},
        {"curve_info ( Version 0 )\n{\n\tcurve_type = \"Linear\" ;\n\tcurve_loop = OFF ;\n\tcurve_lod = -4 ;\n"
         "\tcurve_tightness = 0.5 ;\n}\n",
         0, false, 33, 3.f, false},
        {"curve_info ( Version 0 )\n{\n\tcurve_type = \"Linear\" ;\n\tcurve_loop = OFF ;\n\tcurve_lod = 1 ;\n"
         "\tcurve_tightness = 0.5 ;\n}\n",
         0, false, 33, 3.f, false},
        {"curve_info ( Version 0 )\n{\n\tcurve_type = \"Linear\" ;\n\tcurve_loop = OFF ;\n\tcurve_lod = 8192 ;\n"
         "\tcurve_tightness = nan ;\n}\n",
         0, false, 8192, 3.f, false},
    };
    for (const auto& f : files) {
        write_file(info, f.text);
        c_bdd_curve_3d::c_curve_info record;
        record.curve_type = 1, record.curve_loop = true, record.curve_lod = 33, record.curve_tightness = 3;
        print_probe probe;
        EXPECT_EQ(record.load(info.string().c_str()), f.ok) << f.text;
        EXPECT_EQ(record.curve_type, f.type) << f.text;
        EXPECT_EQ(record.curve_loop, f.loop) << f.text;
        EXPECT_EQ(record.curve_lod, f.lod) << f.text;
        EXPECT_FLOAT_EQ(record.curve_tightness, f.tightness) << f.text;
        EXPECT_EQ(probe.has("bad format in file " + info.string()), !f.ok) << f.text;
    }
    // A settings file that can't be opened either way is reported.
    c_bdd_curve_3d::c_curve_info record;
    print_probe probe;
    EXPECT_FALSE(record.load((dir.path() / "none.curve_info").string().c_str()));
    EXPECT_TRUE(probe.has("c_bdd_curve_3d::c_curve_info::load : error opening file"));
}

TEST_F(CurveModule, LoadReadsUpToTheHighestNumberedFile)
{
    qvk_test::case_folder dir;
    const std::string fname = (dir.path() / "set.bdd_curve_3d").string();
    for (const char* name : {"set.curve_data", "set.curve_data.0003", "set.curve_data.0007"})
        write_file(dir.path() / name, "1,2,3,4,5,6,\n");
    write_file(dir.path() / "set.curve_data.0009x", "1,2,3,\n");  // no curve file
    c_bdd_curve_3d m;
    m.load_do_after(fname.c_str());
    for (INT32 id = 1; id <= 9; id++)
        EXPECT_EQ(m.get_control_point_nb(id), (id == 1 || id == 3 || id == 7) ? 2 : 0) << id;
}

// The count reads up to 4 digits just after the name and its dot, whatever
// follows them; a name without a digit there counts 0, a folder nothing.
TEST_F(CurveModule, CountOfNumberedFiles)
{
    const struct {
        std::vector<const char*> files, folders;
        INT32 count;
    } rows[] = {
        {{"a.curve_data", "a.curve_data.0003", "a.curve_data.0007"}, {}, 7},
        {{"a.curve_data.0007", "a.curve_data.12"}, {}, 12},
        {{"a.curve_data.0003", "a.curve_data.0009x"}, {}, 9},
        {{"a.curve_data.123456"}, {}, 1234},
        {{"a.curve_data.bak", "a.curve_data"}, {}, 0},
        {{"a.curve_data.0002"}, {"a.curve_data.0050"}, 2},
        {{}, {}, 0},
    };
    INT32 row = 0;
    for (const auto& r : rows) {
        // A folder of its own each row: the listing runs inside it.
        qvk_test::case_folder dir("row" + std::to_string(row++));
        std::string listed;
        for (const char* name : r.files) {
            write_file(dir.path() / name, "1,2,3,\n");
            listed += std::string(name) + " ";
        }
        for (const char* name : r.folders)
            std::filesystem::create_directories(dir.path() / name);
        EXPECT_EQ(c_bdd_curve_3d::count_numbered_files((dir.path() / "a.curve_data").string().c_str()), r.count)
            << listed;
    }
}

TEST_F(CurveModule, ADataFileThatCannotBeWrittenIsSkippedWithTheFileLayersLineOnly)
{
    qvk_test::case_folder dir;
    // The data file's name is taken by a folder.
    std::filesystem::create_directories(dir.path() / "d.curve_data");
    c_bdd_curve_3d m;
    add_points(m, 1, 2);
    print_probe probe;
    EXPECT_EQ(m.save_do_after((dir.path() / "d.bdd_curve_3d").string().c_str()), 0);
    const std::string data = (dir.path() / "d.curve_data").string();
    EXPECT_EQ(probe.count("can't fopen( \"" + data + "\""), 1);
    EXPECT_EQ(probe.count("error opening file"), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "d.curve_info"));
}

TEST_F(CurveModule, PointRowsMarkTheFocusedModulesCurve)
{
    c_bdd_curve_3d m;
    add_points(m, 1, 4);
    m.update();
    ASSERT_FALSE(m.cur_curve->dirty);
    c_param* x = param_named(m, "pos_x");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->data->on_change, nullptr);
    // Not the focused object: nothing.
    c_obj_ui* saved = param_focus.list_obj;
    param_focus.list_obj = nullptr;
    x->data->on_change(x);
    EXPECT_FALSE(m.cur_curve->dirty);
    param_focus.list_obj = &m;
    x->data->on_change(x);
    EXPECT_TRUE(m.cur_curve->dirty);
    param_focus.list_obj = saved;
}
