// The path functions of qvk.bdd: sampling curves and lines, control points
// of curves, lines and the adjustable grid, and the ring settings of a tube.
#include <cmath>
#include <string>

#include "base/print_probe.h"
#include "base/print_repeat.h"
#include "bdd/curve/bdd_line_3d.h"
#include "bdd/curve/curve_modules.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/object/bdd_tube_path.h"
#include "lua/lua_bdd.h"
#include "object/obj_value.h"
#include "lua/lua_register.h"
#include "lua_fixture.h"

namespace {

class lua_bdd_path_test : public lua_test {
protected:
    void SetUp() override
    {
        lua_bdd_plug();
        lua_test::SetUp();
        curves = new c_bdd_curve_3d();
        lines = new c_bdd_line_3d();
        grid = new c_bdd_grid_adjustable();
        tube = new c_bdd_tube_path();
        mocap = new c_bdd_mocap();
        set_ref("C", curves);
        set_ref("LN", lines);
        set_ref("G", grid);
        set_ref("T", tube);
        set_ref("MC", mocap);
    }
    void TearDown() override
    {
        c_bdd::lua_cur = nullptr;
        delete curves;
        delete lines;
        delete grid;
        delete tube;
        delete mocap;
        lua_test::TearDown();
        lua_registrar_set("bdd", nullptr);
    }
    void set_ref(const char* name, c_obj_ui* obj)
    {
        lua_pushnumber(L, (lua_Number)c_obj_ui::get_obj_ref(obj));
        lua_setglobal(L, name);
    }
    std::string run(const std::string& code) { return lua_run(L, code); }
    double num(const std::string& expression) { return lua_number(L, "return " + expression); }
    // The results of a call joined as "a,b,c" (%.6g each); "" for none.
    std::string values(const std::string& call)
    {
        return lua_text(L, "local t = {" + call +
                               "} local s = '' for i = 1, #t do s = s .. (i > 1 and ',' or '') .. "
                               "string.format('%.6g', t[i]) end return s");
    }
    // A linear curve in slot id along +x: (0,0,0), (2,0,0), (4,0,0).
    void straight_curve(INT32 id, INT32 type = c_curve_3d::TYPE_LINEAR, INT32 n = 3)
    {
        c_curve_3d* c = curves->curves.make(id);
        c->set_type(type);
        for (INT32 i = 0; i < n; ++i) {
            const FLOAT32 p[3] = {2.f * i, 0, 0};
            c->push_control_point_back(p);
        }
    }

    c_bdd_curve_3d* curves = nullptr;
    c_bdd_line_3d* lines = nullptr;
    c_bdd_grid_adjustable* grid = nullptr;
    c_bdd_tube_path* tube = nullptr;
    c_bdd_mocap* mocap = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- sampling

TEST_F(lua_bdd_path_test, SamplingCurvesAndLines)
{
    straight_curve(1);
    EXPECT_EQ(values("qvk.bdd.get_point_s(C, 1, 0.25)"), "1,0,0");
    EXPECT_EQ(values("qvk.bdd.get_tangent_s(C, 1, 0.5)"), "1,0,0");
    EXPECT_EQ(values("qvk.bdd.get_point_tangent_s(C, 1, 1)"), "4,0,0,1,0,0");
    EXPECT_EQ(values("qvk.bdd.get_points_s(C, 1, 0.25)[1], #qvk.bdd.get_points_s(C, 1, 0.25)"), "0,15");
    EXPECT_EQ(values("unpack(qvk.bdd.get_points_s(C, 1, 0.25))"), "0,0,0,1,0,0,2,0,0,3,0,0,4,0,0");
    EXPECT_EQ(num("#qvk.bdd.get_points_s(C, 1, 0.1, 0.5)"), 0);  // s_end reads 0
    EXPECT_EQ(values("unpack(qvk.bdd.get_points_s(C, 1, 0.1, 0))"), "0,0,0");
    EXPECT_EQ(values("unpack(qvk.bdd.get_points_s(C, 1, 0.5, 0.5, 1))"), "2,0,0,4,0,0");
    EXPECT_FLOAT_EQ(num("qvk.bdd.get_len(C, 1)"), 4);
    // A negative index reads slot 0, which holds no curve.
    EXPECT_EQ(values("qvk.bdd.get_point_s(C, -5, 0.5)"), "0,0,0");
    EXPECT_EQ(num("qvk.bdd.get_len(C, -3)"), 0);
    // A three-point Catmull-Rom curve is not usable.
    straight_curve(2, c_curve_3d::TYPE_CATMULL_ROM, 3);
    EXPECT_EQ(values("qvk.bdd.get_point_s(C, 2, 0.5)"), "0,0,0");
    EXPECT_EQ(num("qvk.bdd.get_len(C, 2)"), 0);
    // Frames along the curve, z up then y up.
    curves->coor_to_world_use_z = true;
    EXPECT_EQ(values("qvk.bdd.coor_to_world(C, 1, 0.5, 3, 5)"), "2,3,5");
    curves->coor_to_world_use_z = false;
    EXPECT_EQ(values("qvk.bdd.coor_to_world(C, 1, 0.5, 3, 5)"), "2,3,-5");
    // Lines: slot by index, at least two points; no frames on lines.
    for (FLOAT32 x : {0.f, 0.5f, 1.f}) {
        const FLOAT32 p[3] = {x, 0, 0};
        lines->push_control_point_back(3, p);
    }
    EXPECT_EQ(values("qvk.bdd.get_point_s(LN, 3, 0.5)"), "0.5,0,0");
    EXPECT_FLOAT_EQ(num("qvk.bdd.get_len(LN, 3)"), 1);
    EXPECT_EQ(values("qvk.bdd.coor_to_world(LN, 3, 0.5, 1, 1)"), "0,0,0");
    EXPECT_EQ(values("qvk.bdd.get_point_tangent_s(LN, 3, 0.5)"), "0.5,0,0,1,0,0");
    // Motion capture without data, and a tube's length.
    EXPECT_EQ(values("qvk.bdd.get_point_tangent_s(MC, 0, 0.5)"), "0,0,0,0,0,0");
    EXPECT_EQ(num("qvk.bdd.get_len(MC, 0)"), 0);
    tube->length = 12.5f;
    EXPECT_EQ(num("qvk.bdd.get_len(T, 7)"), 12.5);
    EXPECT_EQ(values("qvk.bdd.get_points_s(T, 1, 0.1)"), "");
}

TEST_F(lua_bdd_path_test, SamplingOnTheLuaCurrentModuleAndErrors)
{
    straight_curve(2);
    EXPECT_NE(run("qvk.bdd.get_point_s_curve_fast(2, 0.5)").find("No cur bdd."), std::string::npos);
    c_bdd::lua_cur = curves;
    EXPECT_EQ(values("qvk.bdd.get_point_s_curve_fast(2, 0.5)"), "2,0,0");
    EXPECT_EQ(values("qvk.bdd.get_point_s_curve_fast(T, 2, 0.5)"), "0,0,0");
    struct row {
        const char* code;
        const char* want;
    };
    const row rows[] = {
        {"qvk.bdd.get_len(C)", "not enough arguments : need a node_id as second arg."},
        {"qvk.bdd.get_len(C, {})", "at position 2 no number but a Table"},
        {"qvk.bdd.get_len(C, 1, 2)", "3 arguments instead of 1 or 2."},
        {"qvk.bdd.get_point_s(C, 1)", "not the right arguments number : 2 instead of 3."},
        {"qvk.bdd.get_points_s(C, 1)", "not enough arguments : 2 instead of 3 at least."},
        {"qvk.bdd.get_points_s(C, 1, 1, 1, 1, 1)", "too many arguments : 6 instead of 5."},
        {"qvk.bdd.coor_to_world(C, 1, 1, 1)", "not the right arguments number : 4 instead of 5."},
        {"qvk.bdd.get_point_s_curve_fast(1)", "not enough arguments : 1 instead of 2 at least."},
        {"qvk.bdd.get_point_s(qvk.bdd.get_cur, 1, 1)", "at position 1 this is a lua_Function"},
    };
    for (const row& r : rows) {
        const std::string e = run(r.code);
        EXPECT_NE(e.find(r.want), std::string::npos) << r.code << " -> " << e;
    }
    // ds not above 0, and ends that are not finite: printed, nothing returned.
    {
        print_probe probe;
        EXPECT_EQ(num("select('#', qvk.bdd.get_points_s(C, 2, 0))"), 0);
        EXPECT_TRUE(probe.has("lua::n_bdd::get_points_s() : ds (argument 3) should be > 0 and is 0.000000: "
                              "returning nothing"));
        // Each from a script place of its own (the same place again is only
        // counted).
        EXPECT_EQ(num("\nselect('#', qvk.bdd.get_points_s(C, 2, 0.1, 0/0, 1))"), 0);
        EXPECT_EQ(num("\n\nselect('#', qvk.bdd.get_points_s(C, 2, 0.1, 0, 1/0))"), 0);
        EXPECT_EQ(probe.count("should be finite"), 2);
    }
    // A step too small to move s ends after its bound of samples.
    {
        print_probe probe;
        EXPECT_EQ(num("\n\n\n#qvk.bdd.get_points_s(C, 2, 1e-30, 1, 2)"), 3 * 1000000);
        EXPECT_TRUE(probe.has("stopped after 1000000 samples"));
    }
}

// ---------------------------------------------------------------- control points

TEST_F(lua_bdd_path_test, ControlPointsOfCurves)
{
    ASSERT_EQ(run("qvk.bdd.push_control_point_back(C, 0, 1, 2, 3)"), "");
    ASSERT_EQ(run("qvk.bdd.push_control_point_back(C, 10000, 4, 5, 6)"), "");
    ASSERT_NE(curves->curves.find(9999), nullptr);
    EXPECT_EQ(curves->curves.find(9999)->nb_control_points, 1);
    EXPECT_EQ(num("qvk.bdd.get_control_point_nb(C, 1)"), 1);
    EXPECT_EQ(num("qvk.bdd.get_control_point_nb(C, -1)"), 0);  // slot 9998, never filled
    // Points pushed on 3 are sampled on 3.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(run("qvk.bdd.push_control_point_back(C, 3, " + std::to_string(i) + ", 0, 0)"), "");
    curves->curves.find(3)->set_type(c_curve_3d::TYPE_CATMULL_ROM);
    EXPECT_EQ(values("qvk.bdd.get_point_s(C, 3, 0)"), "1,0,0");
    ASSERT_EQ(run("qvk.bdd.pop_control_point_front(C, 3)"), "");
    EXPECT_EQ(num("qvk.bdd.get_control_point_nb(C, 3)"), 3);
    EXPECT_EQ(values("qvk.bdd.get_point_s(C, 3, 0.5)"), "0,0,0");
    // The current curve (1 from the start): get and set by point index.
    EXPECT_EQ(values("qvk.bdd.get_control_point(C, 0)"), "4,5,6");
    ASSERT_EQ(run("qvk.bdd.set_control_point(C, 0, 7, 8)"), "");
    EXPECT_EQ(values("qvk.bdd.get_control_point(C, 0)"), "7,8,0");
    {
        print_probe probe;
        EXPECT_EQ(values("qvk.bdd.get_control_point(C, 5)"), "");
        EXPECT_TRUE(probe.has("c_curve_3d::get_control_point() control points index 5 don't exist"));
    }
    ASSERT_EQ(run("qvk.bdd.clear_control_points(C, 3)"), "");
    EXPECT_EQ(num("qvk.bdd.get_control_point_nb(C, 3)"), 0);
    // Clearing every dataset: no current curve (id -1), so reading or
    // writing a point reads slot 0, which is made empty: its messages say
    // so, and nothing is read.
    ASSERT_EQ(run("qvk.bdd.clear_datasets(C)"), "");
    EXPECT_EQ(curves->cur_id, -1);
    EXPECT_EQ(num("qvk.bdd.get_control_point_nb(C, 10000)"), 0);
    {
        c_bdd_curve_3d::point_messages().reset();
        print_probe probe;
        EXPECT_EQ(curves->curves.find(0), nullptr);
        EXPECT_EQ(values("qvk.bdd.get_control_point(C, 0)"), "");
        EXPECT_TRUE(probe.has("c_curve_3d::get_control_point() no control points"));
        EXPECT_FALSE(probe.has("is not in 1 .. 9999"));
        EXPECT_NE(curves->curves.find(0), nullptr);
        ASSERT_EQ(run("qvk.bdd.set_control_point(C, 0, 7, 8)"), "");
        EXPECT_FALSE(probe.has("is not in 1 .. 9999"));
    }
}

TEST_F(lua_bdd_path_test, ControlPointsOfLinesAndTheGrid)
{
    // len_max trims from the front and gives the length left.
    const char* push = "qvk.bdd.push_control_point_back_len_max(LN, 2, %g, 0, 0, %g)";
    auto pushed = [&](double x, double len_max) {
        char code[160];
        std::snprintf(code, sizeof code, push, x, len_max);
        return num(code);
    };
    EXPECT_EQ(pushed(0, 10), 0);
    EXPECT_FLOAT_EQ(pushed(0.5, 10), 0.5);
    EXPECT_FLOAT_EQ(pushed(1.0, 0.7), 0.5);
    EXPECT_EQ(num("qvk.bdd.get_control_point_nb(LN, 2)"), 2);
    EXPECT_EQ(pushed(1.25, 0), 0);
    EXPECT_EQ(num("qvk.bdd.get_control_point_nb(LN, 2)"), 1);
    EXPECT_EQ(pushed(1.5, -1), 0);  // a negative bound empties the line
    EXPECT_EQ(num("qvk.bdd.get_control_point_nb(LN, 2)"), 0);
    // The current line (1 from the start): six arguments set z to 0.
    ASSERT_EQ(run("qvk.bdd.push_control_point_back(LN, 1, 1, 2, 3)"), "");
    ASSERT_EQ(run("qvk.bdd.set_control_point(LN, 0, 4, 5, 6, 7)"), "");
    EXPECT_EQ(values("qvk.bdd.get_control_point(LN, 0)"), "4,5,0");
    ASSERT_EQ(run("qvk.bdd.set_control_point(LN, 0, 4, 5, 6)"), "");
    EXPECT_EQ(values("qvk.bdd.get_control_point(LN, 0)"), "4,5,6");
    // A point that is no finite number (or none in single precision):
    // refused with the function's line, nothing changed (the calls on a
    // line of their own, whose repeats are held apart from the others').
    {
        print_probe probe;
        ASSERT_EQ(run("\nqvk.bdd.set_control_point(LN, 0, 0/0, 5, 6)"), "");
        EXPECT_EQ(values("qvk.bdd.get_control_point(LN, 0)"), "4,5,6");
        EXPECT_TRUE(probe.has("set_control_point() : the point ("));
        const double curve_points = num("qvk.bdd.get_control_point_nb(C, 1)");
        ASSERT_EQ(run("\nqvk.bdd.push_control_point_back(LN, 1, 1, 1/0, 3)"), "");
        ASSERT_EQ(run("\nqvk.bdd.push_control_point_back(C, 1, 1, 1e39, 3)"), "");
        ASSERT_EQ(run("\nqvk.bdd.push_control_point_back_len_max(LN, 1, -1/0, 0, 0, 5)"), "");
        EXPECT_EQ(num("qvk.bdd.get_control_point_nb(LN, 1)"), 1);
        EXPECT_EQ(num("qvk.bdd.get_control_point_nb(C, 1)"), curve_points);
        EXPECT_TRUE(probe.has("push_control_point_back() : the point ("));
        EXPECT_TRUE(probe.has("push_control_point_back_len_max() : the point ("));
    }
    ASSERT_EQ(run("qvk.bdd.push_control_point_back(LN, 3, 0, 0, 0)"), "");
    ASSERT_EQ(run("qvk.bdd.clear_datasets(LN)"), "");
    EXPECT_EQ(lines->cur_line, -1);
    for (int id : {1, 2, 3})
        EXPECT_EQ(num("qvk.bdd.get_control_point_nb(LN, " + std::to_string(id) + ")"), 0) << id;
    EXPECT_EQ(lines->lines.count(), 4);  // the slots stay
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.push_control_point_back_len_max(C, 1, 0, 0, 0, 1)"), "");
        EXPECT_TRUE(probe.has("object is not from class bdd_line_3d but of class bdd_curve_3d"));
    }
    // An object that is no module at all: said by each path editor, as for
    // a module of another class, and the script goes on.
    {
        c_obj_value plain;
        set_ref("PL", &plain);
        const struct {
            const char* call;
            const char* line;
        } rows[] = {
            {"qvk.bdd.clear_datasets(PL)", "object is not from class bdd_curve_3d or bdd_line_3d but of class "},
            {"qvk.bdd.clear_control_points(PL, 1)", "object is not from class bdd_curve_3d or bdd_line_3d but of class "},
            {"qvk.bdd.pop_control_point_front(PL, 1)", "object is not from class bdd_curve_3d or bdd_line_3d but of class "},
            {"qvk.bdd.get_control_point_nb(PL, 1)", "object is not from class bdd_curve_3d or bdd_line_3d but of class "},
            {"qvk.bdd.push_control_point_back(PL, 1, 0, 0, 0)", "object is not from class bdd_curve_3d or bdd_line_3d but of class "},
            {"qvk.bdd.push_control_point_back_len_max(PL, 1, 0, 0, 0, 1)", "object is not from class bdd_line_3d but of class "},
        };
        for (const auto& row : rows) {
            // Each call a line of its own (its repeats held apart).
            lua_error_repeat().reset();
            print_probe probe;
            EXPECT_EQ(values(std::string(row.call)), "") << row.call;
            EXPECT_TRUE(probe.has(row.line)) << row.call;
        }
        lua_error_repeat().reset();
    }
    // The grid: the class message for path functions; points inside only.
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.push_control_point_back(G, 1, 0, 0, 0)"), "");
        EXPECT_TRUE(probe.has("object is not from class bdd_curve_3d or bdd_line_3d but of class "
                              "bdd_grid_adjustable"));
    }
    EXPECT_NE(run("qvk.bdd.get_control_point(G, 1)").find("not the right arguments number : 2 instead of 3."),
              std::string::npos);
    // A new module holds dataset 1 on zeros until its first update.
    EXPECT_EQ(values("qvk.bdd.get_control_point(G, 1, 1)"), "0,0,0");
    EXPECT_EQ(grid->current_dataset, 1);
    ASSERT_TRUE(grid->grid_of(1)->alloc(4, 5, true));
    ASSERT_EQ(run("qvk.bdd.set_control_point(G, 3, 4, 1, 2, 3)"), "");
    EXPECT_TRUE(grid->grid_changed);
    EXPECT_EQ(values("qvk.bdd.get_control_point(G, 3, 4)"), "1,2,3");
    EXPECT_EQ(grid->grid_of(1)->points[(4 * 4 + 3) * 3 + 2], 3);
    grid->grid_changed = false;
    for (const char* bad : {"4, 0", "0, 5", "-1, 0", "0, -1"}) {
        EXPECT_EQ(values(std::string("qvk.bdd.get_control_point(G, ") + bad + ")"), "") << bad;
        ASSERT_EQ(run(std::string("qvk.bdd.set_control_point(G, ") + bad + ", 9, 9, 9)"), "");
    }
    EXPECT_FALSE(grid->grid_changed);
}

// ---------------------------------------------------------------- tube rings

TEST_F(lua_bdd_path_test, TubeRings)
{
    // Without rings: nothing to set, zeros to read.
    EXPECT_EQ(num("qvk.bdd.get_ring_nb(T)"), 0);
    EXPECT_EQ(run("qvk.bdd.set_ring_radius(T, 1, 2, 3)"), "");
    EXPECT_EQ(values("qvk.bdd.get_ring_radius(T, 1)"), "0,0");
    EXPECT_EQ(values("qvk.bdd.get_ring_center(T, 1)"), "0,0,0");
    EXPECT_EQ(values("qvk.bdd.get_ring_from_s(T, 3)"), "0,0,0");  // no spacing yet: no NaN
    tube->ring_records_alloc(8);
    tube->ring_spacing = 2;
    for (INT32 i = 0; i < 8; ++i)
        tube->circles[(size_t)i].centre[0] = (FLOAT32)i;
    struct row {
        bool loop;
        const char* call;
        const char* want;
    };
    const row rows[] = {
        {true, "qvk.bdd.get_ring_center(T, -1)", "7,0,0"},
        {true, "qvk.bdd.get_ring_center(T, 9)", "1,0,0"},
        {false, "qvk.bdd.get_ring_center(T, -1)", "0,0,0"},
        {false, "qvk.bdd.get_ring_center(T, 9)", "7,0,0"},
        {true, "qvk.bdd.get_ring_from_s(T, 17)", "0,1,0.5"},
        {false, "qvk.bdd.get_ring_from_s(T, 17)", "7,7,0.5"},
        {true, "qvk.bdd.get_ring_from_s(T, -0.5)", "7,0,0.75"},
        {false, "qvk.bdd.get_ring_from_s(T, 3)", "1,2,0.5"},
    };
    for (const row& r : rows) {
        tube->loop = r.loop;
        EXPECT_EQ(values(r.call), r.want) << r.call << " loop " << r.loop;
    }
    tube->loop = false;
    tube->model_size_u = 2;
    tube->model_size_v = 4;
    // Radii: effective = (b sv / 2, a su / 2); the same values flag nothing.
    const c_circle& f = tube->circles[2];
    tube->circles[2].points_dirty = false;
    ASSERT_EQ(run("qvk.bdd.set_ring_radius(T, 2, 3, 5)"), "");
    EXPECT_EQ(f.radius_x, 10);
    EXPECT_EQ(f.radius_y, 3);
    EXPECT_TRUE(f.points_dirty);
    EXPECT_EQ(values("qvk.bdd.get_ring_radius(T, 2)"), "3,10");
    tube->circles[2].points_dirty = false;
    ASSERT_EQ(run("qvk.bdd.set_ring_radius(T, 2, 3, 5)"), "");
    EXPECT_FALSE(f.points_dirty);
    // The centre offset moves the ring by offset x model size x 0.5; it reads
    // back as offset x the whole model size.
    ASSERT_EQ(run("qvk.bdd.set_ring_center_offset(T, 2, 1, 0.25)"), "");
    EXPECT_EQ(values("qvk.bdd.get_ring_center_offset(T, 2)"), "2,1");
    EXPECT_EQ(f.offset_x, 0.5f);
    EXPECT_EQ(f.offset_y, 1);
    // Angles refresh the ring's angle table.
    tube->circles[2].uv_dirty = false;
    tube->angle_offset = 0.25f;
    tube->angle_range = 1;
    tube->ring_segment_nb = 4;
    tube->ring_open = false;
    ASSERT_EQ(run("qvk.bdd.set_ring_angle_offset(T, 2, 0.1)"), "");
    EXPECT_FLOAT_EQ(f.angle_offset, 0.25f - 0.5f + 0.5f + 0.1f);
    EXPECT_TRUE(f.uv_dirty);
    ASSERT_EQ(run("qvk.bdd.set_ring_angle_range(T, 2, 0.5)"), "");
    EXPECT_FLOAT_EQ(f.arc, 0.5f * 0.75f);  // a full closed ring leaves out a segment
    // Enabled, marker, texture, uv.
    ASSERT_EQ(run("qvk.bdd.set_ring_enabled(T, 2, 0)"), "");
    EXPECT_FALSE(tube->rings[2].enabled);
    ASSERT_EQ(run("qvk.bdd.set_ring_marker(T, 2, 'on_ring', 42)"), "");
    EXPECT_STREQ(tube->rings[2].marker.c_str(), "on_ring");
    EXPECT_EQ(tube->rings[2].marker_id, 42);
    ASSERT_EQ(run("qvk.bdd.set_ring_marker(T, 2)"), "");
    EXPECT_STREQ(tube->rings[2].marker.c_str(), "");
    EXPECT_EQ(tube->rings[2].marker_id, 0);
    EXPECT_NE(run("qvk.bdd.set_ring_marker(T, 2, 'x')").find("3 arguments instead of 2 or 4."), std::string::npos);
    ASSERT_EQ(run("qvk.bdd.set_ring_texture(T, 2, 5)"), "");
    EXPECT_EQ(tube->rings[2].texture, 5);
    ASSERT_EQ(run("qvk.bdd.set_ring_texture(T, 2.7)"), "");
    EXPECT_EQ(tube->rings[2].texture, -1);
    tube->segment_nb_alloc = 4;
    ASSERT_EQ(run("qvk.bdd.set_ring_uv(T, 2, 0.1, 0.2, 0.5, 1)"), "");
    const st_tube_ring& r = tube->rings[2];
    EXPECT_TRUE(r.own_uv);
    EXPECT_FLOAT_EQ(r.v_start_next, 0.5f);
    EXPECT_FLOAT_EQ(r.v_step_next, 0.125f);
    EXPECT_FLOAT_EQ(r.v_step_this, 0.125f);
    // Two segments still make three section points: the step is a third.
    tube->segment_nb_alloc = 2;
    ASSERT_EQ(run("qvk.bdd.set_ring_uv(T, 2, 0.1, 0.2, 0, 1)"), "");
    EXPECT_FLOAT_EQ(r.v_step_this, 1.0f / 3);
    // init_ring brings one ring back.
    ASSERT_EQ(run("qvk.bdd.init_ring(T, 2)"), "");
    EXPECT_TRUE(tube->rings[2].enabled);
    EXPECT_EQ(tube->rings[2].radius[0], 1);
    EXPECT_EQ(tube->rings[2].texture, -1);
    EXPECT_TRUE(f.uv_dirty && f.points_dirty);
}
