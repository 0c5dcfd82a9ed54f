// The module table qvk.bdd: registration, module resolution and class
// checks, the generic functions, point methods, physics bodies on Bullet,
// blob queries, particle datasets, curve-editor values and animation time.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/bdd_multiple.h"
#include "bdd/curve/bdd_curve_edit.h"
#include "bdd/geometry/bdd_field_gene.h"
#include "bdd/gl/bdd_fbx.h"
#include "bdd/gl/bdd_opencl_part.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/multitouch/bdd_img_contour.h"
#include "bdd/point/bdd_blob.h"
#include "bdd/point/point_modules.h"
#include "bdd/simulation/bdd_bullet.h"
#include "bdd/simulation/master_boid.h"
#include "lua/lua_bdd.h"
#include "lua/lua_register.h"
#include "lua_fixture.h"
#include "object/factory.h"

namespace {

// A module with n points (x = i, y = 10 i, z = 100 i) and ids 0x5000000 | i.
class c_point_probe : public c_bdd_multiple {
public:
    // The three floats of a point lie side by side, so the vector's size is always a multiple of
    // three here. The default of 10 gives a last point of (9, 90, 900), which is Lua's point
    // number 10; n = 0 leaves the module without points.
    explicit c_point_probe(INT32 n = 10, c_factory_base* factory = get_factory()) : c_bdd_multiple(factory)
    {
        for (INT32 i = 0; i < n; ++i)
            points.insert(points.end(), {(FLOAT32)i, 10.f * i, 100.f * i});
    }
    // The function-local static is built on the first call and shared by every probe. Its parent
    // is c_bdd_multiple's factory; the class checks on "derived from" need that chain.
    static c_factory_base* get_factory()
    {
        static c_factory<c_point_probe> factory("bdd_point_probe", c_bdd_multiple::get_factory(), "Point Probe",
                                                "bdd_point_probe", nullptr);
        return &factory;
    }
    INT32 get_point_nb() override { return (INT32)points.size() / 3; }
    // As every module's: safe for any number, the table hands it on.
    FLOAT32* get_point_pt(INT32 index) override
    {
        // The pointer goes straight into the vector, so it is valid only until points is resized
        // or cleared. The bounds test runs first and nullptr is the answer for a negative or too
        // large index, also when there are no points.
        return index >= 0 && index < get_point_nb() ? &points[(size_t)index * 3] : nullptr;
    }
    INT32 get_point_and_id(FLOAT32* xyz, INT32 index) override
    {
        get_point(xyz, index);
        // The offset keeps the id apart from the plain index: index 0 gives 0x5000000 | 18 and
        // index 10 gives 0x5000000 | 28, the two ids PointMethods expects. The id is made without
        // a bounds check, so an index past the end still gets one.
        return 0x5000000 | (index + 18);
    }
    // Counting instead of computing lets a test see that one Lua call leads to exactly one update.
    void update() override { updates++; }
    std::vector<FLOAT32> points;
    INT32 updates = 0;
};

// A class derived from the physics module.
class c_bullet_sub : public c_bdd_bullet {
public:
    // Passing its own factory makes the object report bdd_bullet_sub as its class. Functions that
    // want exactly bdd_bullet must then refuse it although it is derived from that class.
    c_bullet_sub() : c_bdd_bullet(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<c_bullet_sub> factory("bdd_bullet_sub", c_bdd_bullet::get_factory(), "Bullet Sub",
                                               "bdd_bullet_sub", nullptr);
        return &factory;
    }
};

// Runs Lua chunks against real C++ objects. A test creates a module, publishes its reference as a
// Lua global with set_ref, calls the binding through run or text, and then compares either the
// returned text or the object's own fields. Each test deletes the modules it created.
class lua_bdd_test : public lua_test {
protected:
    void SetUp() override
    {
        // The table is plugged in before the base SetUp, and TearDown takes it out after the base
        // TearDown, so the registration covers the whole life of the base fixture.
        lua_bdd_plug();
        lua_test::SetUp();
    }
    void TearDown() override
    {
        lua_test::TearDown();
        lua_registrar_set("bdd", nullptr);
    }
    // Global `name` = the object's reference.
    void set_ref(const char* name, c_obj_ui* obj)
    {
        // Lua holds only a number, not a pointer and not ownership. The global therefore keeps its
        // value after the C++ object is deleted, which is how the tests get a stale reference.
        lua_pushnumber(L, (lua_Number)c_obj_ui::get_obj_ref(obj));
        lua_setglobal(L, name);
    }
    // Returns the error text, empty when the chunk ran through; ASSERT_EQ(run(...), "") thus means
    // "no Lua error".
    std::string run(const std::string& code) { return lua_run(L, code); }
    // The inner parentheses cut the results to exactly one value. A function with several results
    // shows only its first, and one that returns nothing shows "nil" where a bare tostring() call
    // would raise an error.
    std::string text(const std::string& expression) { return lua_text(L, "return tostring((" + expression + "))"); }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

}  // namespace

// ---------------------------------------------------------------- registration

TEST_F(lua_bdd_test, RegistersTheNamesInOrderWithoutHelp)
{
    // An ASSERT, because the fixed positions and the loop below index the names up to 117.
    ASSERT_EQ(qvklua::n_bdd::name_count(), 118);
    // The positions are the two ends of the list and the names on both sides of three joints
    // (12/13, 27/28, 96/97). A name added or dropped ahead of one of them shifts it and fails
    // here.
    EXPECT_STREQ(qvklua::n_bdd::name_at(0), "get_cur");
    EXPECT_STREQ(qvklua::n_bdd::name_at(12), "get_blob_polyline_to_table");
    EXPECT_STREQ(qvklua::n_bdd::name_at(13), "get_point_dataset_nb");
    EXPECT_STREQ(qvklua::n_bdd::name_at(27), "get_segment");
    EXPECT_STREQ(qvklua::n_bdd::name_at(28), "set_point_by_id");
    EXPECT_STREQ(qvklua::n_bdd::name_at(96), "set_dataset_float");
    EXPECT_STREQ(qvklua::n_bdd::name_at(97), "set_gravity");
    EXPECT_STREQ(qvklua::n_bdd::name_at(117), "update_time");
    // Every name is a function of the table; nothing else is in it but flex.
    for (INT32 i = 0; i < 118; ++i) {
        const std::string name = qvklua::n_bdd::name_at(i);
        EXPECT_EQ(text("type(qvk.bdd." + name + ")"), "function") << name;
    }
    // Two counts travel in one number: entries times 1000 plus the entries whose key contains
    // "_help". 119 * 1000 means 118 functions and flex, with no help entry; a single help entry
    // would already change the last digits.
    const char* count = "local n, help = 0, 0 for k in pairs(%s) do n = n + 1 "
                        "if tostring(k):find('_help') then help = help + 1 end end return n * 1000 + help";
    char code[256];
    std::snprintf(code, sizeof code, count, "qvk.bdd");
    EXPECT_EQ(lua_number(L, code), 119 * 1000);
    std::snprintf(code, sizeof code, count, "qvk.bdd.flex");
    EXPECT_EQ(lua_number(L, code), 15 * 1000);
    for (const char* f : {"create_begin", "set_default", "append_cloth_grid", "get_rigid_rotation"})
        EXPECT_EQ(text(std::string("type(qvk.bdd.flex.") + f + ")"), "function") << f;
}

// ---------------------------------------------------------------- module pointers and resolution

TEST_F(lua_bdd_test, CurrentModulesAndReferences)
{
    auto* m = new c_point_probe();
    set_ref("M", m);
    c_bdd::cur = m;
    // An object reference is the low 20 bits of the id with the tag 0x1000000 set, so an id of 5
    // would read as 0x1000005.
    EXPECT_EQ(lua_number(L, "return qvk.bdd.get_cur()"), (double)((m->_id & 0xFFFFF) | 0x1000000));
    // Nothing resets c_bdd::cur by hand. The deletion itself has to empty it, or get_cur below
    // would hand out a reference to a module that is gone.
    delete m;
    {
        print_probe probe;
        EXPECT_EQ(text("qvk.bdd.get_cur()"), "nil");
        EXPECT_TRUE(probe.has("lua::n_bdd_generic::get_cur() : no current bdd"));
    }
    {
        print_probe probe;
        // Needs c_bdd::ui to be null on entry, since nothing in this test sets it.
        EXPECT_EQ(text("qvk.bdd.get_ui()"), "nil");
        EXPECT_TRUE(probe.has("no ui bdd"));
    }
    // The deleted module's reference is refused.
    EXPECT_TRUE(has(run("qvk.bdd.update(M)"), "obj ref is invalid, the object was deleted"));
    // The number carries the object tag but has no live object behind it, and gets the same text
    // as a deleted object's reference.
    const std::string e = run("qvk.bdd.update(0x1100000)");
    EXPECT_TRUE(has(e, "ref 0x1100000 -> obj ref is invalid, the object was deleted")) << e;
    // The tag picks the message: 0x2000000 is recognised as a parameter reference and 0x4000000 as
    // no reference at all, while 0 and nil have messages of their own.
    EXPECT_TRUE(has(run("qvk.bdd.update(0x2000001)"), "this a param ref not an object ref as expected"));
    EXPECT_TRUE(has(run("qvk.bdd.update(0)"), "object ref should not be 0"));
    EXPECT_TRUE(has(run("qvk.bdd.update(nil)"), "at position 1 got a NIL"));
    EXPECT_TRUE(has(run("qvk.bdd.update(0x4000001)"), "this is not a valid ref"));
    // Names: a registry key first, then the lowest slot of that exact name.
    auto* first = new c_point_probe(3);
    // The two modules differ in size, so the answer of 3 tells that the first one was found. Names
    // are compared with their case, hence 'Twin' finds neither.
    auto* second = new c_point_probe(5);
    first->_name_symbo.set("twin");
    second->_name_symbo.set("twin");
    EXPECT_EQ(lua_number(L, "return qvk.bdd.get_point_nb('twin')"), 3);
    EXPECT_TRUE(has(run("qvk.bdd.get_point_nb('Twin')"), "can't find object with ref or name \"Twin\""));
    // An integer read from a numeric string.
    set_ref("S", second);
    // Point number 2 is index 1, whose x is 1; text keeps only this first coordinate.
    EXPECT_EQ(text("qvk.bdd.get_point(S, '2')"), "1");
    delete second;
    delete first;
}

// Covers the module that calls without a module argument fall back on: setting it, clearing it
// with an empty call, a module of the wrong class, and deletion.
TEST_F(lua_bdd_test, SetLuaCurAndUpdateTime)
{
    auto* f = new c_bdd_fbx();
    set_ref("F", f);
    EXPECT_EQ(text("qvk.bdd.set_lua_cur(F)"), "true");
    EXPECT_EQ(c_bdd::lua_cur, f);
    ASSERT_EQ(run("qvk.bdd.update_time(2.5)"), "");
    EXPECT_EQ(f->anim_time, 2.5f);
    ASSERT_EQ(run("qvk.bdd.update_time(2.5) qvk.bdd.update_time(F, 2.5)"), "");
    // By now the same time has been set three times, twice through the current module and once
    // through the explicit one; only the first call uploaded the bones.
    EXPECT_EQ(f->bone_uploads, 1);  // an equal time changes nothing
    EXPECT_EQ(text("qvk.bdd.set_lua_cur()"), "nil");
    EXPECT_EQ(c_bdd::lua_cur, nullptr);
    EXPECT_TRUE(has(run("qvk.bdd.update_time(1)"), "No cur bdd, so can return bdd of class"));
    auto* p = new c_point_probe();
    set_ref("P", p);
    ASSERT_EQ(run("qvk.bdd.set_lua_cur(P)"), "");
    // set_lua_cur takes any module derived from bdd, so the class is checked only when update_time
    // uses it, and there it has to be bdd_fbx.
    EXPECT_TRUE(has(run("qvk.bdd.update_time(1)"), "object is not from class bdd_fbx but of class bdd_point_probe"));
    EXPECT_TRUE(has(run("qvk.bdd.set_lua_cur(P, 1)"), "2 arguments instead of 0 or 1."));
    // Deleting the Lua current module clears it.
    ASSERT_EQ(run("qvk.bdd.set_lua_cur(P)"), "");
    delete p;
    EXPECT_EQ(c_bdd::lua_cur, nullptr);
    delete f;
}

// Two kinds of check are told apart: "derived from" accepts subclasses, "from class" wants the
// exact class. The boid master fails the first, the bullet subclass the second.
TEST_F(lua_bdd_test, ClassChecks)
{
    auto* boid_master = new c_master_boid();
    set_ref("NB", boid_master);
    auto* sub = new c_bullet_sub();
    set_ref("SUB", sub);
    auto* m = new c_point_probe();
    set_ref("P", m);
    // Each wanted text is only a part of the error. Where a row has both a wrong argument count
    // and a wrong class, as with append_box(P) and set_ring_uv(P, ...), the count is reported, so
    // it is checked first. The "No cur bdd" rows rely on the refused set_lua_cur(NB) above them
    // having left no current module.
    const struct {
        const char* code;
        const char* want;
    } rows[] = {
        {"qvk.bdd.set_ui(NB)", "at position 1 object of class master_boid is not derived from class bdd."},
        {"qvk.bdd.set_lua_cur(NB)", "at position 1 object of class master_boid is not derived from class bdd."},
        {"qvk.bdd.create_sphere_shape(SUB, 1)",
         "at position 1 object is not from class bdd_bullet but of class bdd_bullet_sub"},
        {"qvk.bdd.get_points_to_table({}, 1, P, 0, 1, 1, 1)", "7 arguments instead of 6 or 8."},
        {"qvk.bdd.get_points_to_table(3, 1, P, 0, 1, 1)",
         "get_points_to_table() require a table as first argumet : we got Number"},
        {"qvk.bdd.get_point({}, 1)", "at position 1 this is a lua_Table"},
        {"qvk.bdd.get_point(P, {})", "at position 2 no number but a Table"},
        {"qvk.bdd.get_point('', 1)", "at position 1 can't find object with an empty string."},
        {"qvk.bdd.render_cube(1, 2, 3, 4)", "No cur bdd, so can return bdd of class"},
        {"qvk.bdd.init_ring(P)", "at position 1 object is not from class bdd_tube_path but of class bdd_point_probe"},
        {"qvk.bdd.flex.create_begin(P)", "at position 1 object is not from class bdd_flex but of class bdd_point_probe"},
        {"qvk.bdd.flex.append_box(P)", "1 arguments instead of 17 or 20 or 21 or 22."},
        {"qvk.bdd.render_op1('fill', 1)", "No cur bdd, so can return bdd of class"},
        {"qvk.bdd.set_ring_uv(P, 1, 2, 3, 4)", "5 arguments instead of 4 or 6 or 8."},
    };
    for (const auto& r : rows) {
        const std::string e = run(r.code);
        EXPECT_TRUE(has(e, r.want)) << r.code << " -> " << e;
    }
    EXPECT_EQ(run("qvk.bdd.set_ui(P)"), "");
    EXPECT_EQ(c_bdd::ui, m);
    // update runs the module's update once, on any object.
    ASSERT_EQ(run("qvk.bdd.update(P)"), "");
    EXPECT_EQ(m->updates, 1);
    // Derived from "bdd" by its super classes; readable by name too.
    m->_name_symbo.set("probe_points");
    EXPECT_EQ(lua_number(L, "return qvk.bdd.get_point_nb('probe_points')"), 10);
    // A path function on a module without paths prints its class message.
    {
        print_probe probe;
        // Here the wrong class is not a Lua error: the chunk runs through, and only the printed
        // line tells that nothing was done.
        ASSERT_EQ(run("qvk.bdd.clear_datasets(P)"), "");
        EXPECT_TRUE(probe.has("lua::n_bdd::clear_datasets() : object is not from class bdd_curve_3d or "
                              "bdd_line_3d but of class bdd_point_probe"));
    }
    delete m;
    delete sub;
    delete boid_master;
}

// The restart of the physics module has two stages: the Lua call raises restart_trig, and the next
// step carries the restart out. Shapes made before the call stay usable until then.
TEST_F(lua_bdd_test, UpdateAndRestart)
{
    auto* b = new c_bdd_bullet();
    set_ref("B", b);
    EXPECT_EQ(b->world, nullptr);
    ASSERT_EQ(run("qvk.bdd.update(B)"), "");  // the first update builds the world
    EXPECT_NE(b->world, nullptr);
    ASSERT_EQ(run("qvk.bdd.create_sphere_shape(B, 1)"), "");
    ASSERT_EQ(run("qvk.bdd.restart(B)"), "");
    EXPECT_TRUE(b->restart_trig);
    EXPECT_EQ(b->sphere_shapes.size(), 1u);  // only the flag is raised
    // A step of zero seconds is enough to handle the flag: it is lowered and the shape lists are
    // emptied, without relying on any simulated time.
    b->step(0);
    EXPECT_FALSE(b->restart_trig);
    EXPECT_TRUE(b->sphere_shapes.empty());
    delete b;
}

// The stroke module's restart only clears its trigger.
TEST_F(lua_bdd_test, RestartClearsTheStrokeModulesTrigger)
{
    auto* s = new c_bdd_stroke();
    set_ref("S", s);
    // Raised by hand so that the false below can only come from the call. For the physics module
    // the same function does the opposite and raises the flag.
    s->restart_trig = true;
    ASSERT_EQ(run("qvk.bdd.restart(S)"), "");
    EXPECT_FALSE(s->restart_trig);
    delete s;
}

// ---------------------------------------------------------------- points

TEST_F(lua_bdd_test, PointMethods)
{
    auto* m = new c_point_probe();
    set_ref("P", m);
    // With one argument the 1 is the point number and the module is the current one, which is not
    // set yet. The whole message is compared here, with the chunk name and line in front.
    EXPECT_EQ(run("qvk.bdd.get_point(1)"), std::string("test:1: No cur bdd."));
    ASSERT_EQ(run("qvk.bdd.set_lua_cur(P)"), "");
    EXPECT_EQ(lua_text(L, "local x, y, z = qvk.bdd.get_point(2) return x .. ',' .. y .. ',' .. z"), "1,10,100");
    EXPECT_EQ(lua_text(L, "local x, y, z = qvk.bdd.get_point(P, 2) return x .. ',' .. y .. ',' .. z"), "1,10,100");
    // Number 0 raises a Lua error, while a number past the end is only answered with nil.
    EXPECT_TRUE(has(run("qvk.bdd.get_point(0)"), "get_point(id) require id >= 0 here id is 0"));
    // Outside the points: nothing read, nothing written.
    EXPECT_EQ(text("qvk.bdd.get_point(11)"), "nil");
    EXPECT_EQ(text("qvk.bdd.set_point(11, 1, 2, 3)"), "nil");
    // get_point_and_id hands the number to the module, whose answer it is;
    // the base's get_point under it reads zeros outside the points.
    EXPECT_EQ(lua_text(L, "local x, y, z, id = qvk.bdd.get_point_and_id(11)\n"
                          "return x .. ',' .. y .. ',' .. z .. ',' .. id"),
              "0,0,0," + std::to_string(0x5000000 | 28));
    EXPECT_EQ(text("qvk.bdd.set_point(1, 2, 3, 4)"), "true");
    EXPECT_EQ(m->points[0], 2.f);
    EXPECT_EQ(m->points[2], 4.f);
    // A position that is no finite number (or none in single precision):
    // refused with the function's line, nothing written.
    {
        print_probe probe;
        // 0/0 is NaN and 1/0 infinite. -1e39 is finite as a Lua number but beyond the largest
        // float, about 3.4e38, so it would turn infinite when stored.
        EXPECT_EQ(text("qvk.bdd.set_point(1, 0/0, 3, 4)"), "nil");
        EXPECT_EQ(text("qvk.bdd.set_point(1, 2, 1/0, 4)"), "nil");
        EXPECT_EQ(text("qvk.bdd.set_point(1, 2, 3, -1e39)"), "nil");
        EXPECT_TRUE(probe.has("set_point() : the point ("));
        EXPECT_EQ(m->points[0], 2.f);
        EXPECT_EQ(m->points[1], 3.f);
        EXPECT_EQ(m->points[2], 4.f);
    }
    // The id is the fourth result, after x, y and z. The local form gives it without the upper
    // bits, 18 instead of 0x5000000 | 18; get_id_and_point puts the full id first.
    EXPECT_EQ(text("select(4, qvk.bdd.get_point_and_id_local(1))"), "18");
    EXPECT_EQ(text("select(4, qvk.bdd.get_point_and_id(1))"), std::to_string(0x5000000 | 18));
    EXPECT_EQ(text("qvk.bdd.get_id_and_point(P, 1)"), std::to_string(0x5000000 | 18));
    // A table: start 1, first 0, count 4, step 1.
    ASSERT_EQ(run("T = {} R = qvk.bdd.get_points_to_table(T, 1, P, 0, 4, 1)"), "");
    EXPECT_EQ(text("R"), "true");
    EXPECT_EQ(text("#T"), "12");
    // Four points fill 4 * 3 = 12 entries, and entry 12 is the z of point index 3: 100 * 3 = 300.
    EXPECT_EQ(text("T[12]"), "300");
    // Indices 8 and 9 exist, 10 and 11 do not. T[4] is the x of index 9, T[7] begins the first
    // absent point. The table is still filled to its full length; false only reports that some
    // points were missing.
    ASSERT_EQ(run("T = {} R = qvk.bdd.get_points_to_table(T, 1, P, 8, 4, 1)"), "");
    EXPECT_EQ(text("R"), "false");
    EXPECT_EQ(text("T[4] .. ',' .. T[7] .. ',' .. T[12]"), "9,0,0");
    // Reads of more points than the module holds: past its last point
    // (zeros there), one point again and again (step 0), and rows that
    // start on the same point (row step 0).
    const struct {
        const char* call;
        const char* result;  // R, #T and the keys asked
        const char* keys;
    } reads[] = {
        {"get_points_to_table(T, 1, P, 0, 12, 1)", "false,36,9,900,0,0", "T[28], T[30], T[31], T[36]"},
        {"get_points_to_table(T, 1, P, 3, 20, 0)", "true,60,3,300,3,300", "T[1], T[3], T[58], T[60]"},
        {"get_points_to_table(T, 1, P, 4, 5, 1, 4, 0)", "true,60,4,800,4,800", "T[1], T[15], T[46], T[60]"},
    };
    for (const auto& r : reads) {
        ASSERT_EQ(run(std::string("T = {} R = qvk.bdd.") + r.call), "") << r.call;
        EXPECT_EQ(text(std::string("table.concat({tostring(R), #T, ") + r.keys + "}, ',')"), r.result) << r.call;
    }
    // Absent points are skipped; no points at all gives nil.
    EXPECT_EQ(text("#qvk.bdd.get_points(P)"), "10");
    // The largest float in z marks a point as absent, whatever its x and y hold. The module still
    // counts ten points, so get_points gives an empty table here and not the nil of a module
    // without points.
    for (INT32 i = 0; i < 10; ++i)
        m->points[(size_t)i * 3 + 2] = 3.4028235e38f;
    EXPECT_EQ(text("#qvk.bdd.get_points(P)"), "0");
    EXPECT_EQ(text("#qvk.bdd.get_points_with_id(P)"), "0");
    m->points.clear();
    EXPECT_EQ(text("qvk.bdd.get_points(P)"), "nil");
    EXPECT_EQ(text("qvk.bdd.get_points_to_table({}, 1, P, 0, 4, 1)"), "false");
    EXPECT_TRUE(has(run("qvk.bdd.get_point_from_uv(P, 0, 0)"),
                    "at position 1 object of class bdd_point_probe is not derived from class bdd_uv."));
    EXPECT_TRUE(has(run("qvk.bdd.get_segment(P, 0)"), "get_segment(id) require id >= 0 here id is 0"));
    ASSERT_EQ(run("T = {} qvk.bdd.__do_dev_test(T, 1)"), "");
    EXPECT_EQ(text("T[1] .. ',' .. T[2] .. ',' .. T[3] .. ',' .. T[34] .. ',' .. #T"), "0,21,42,11,36");
    delete m;
}

// ---------------------------------------------------------------- physics

TEST_F(lua_bdd_test, PhysicsShapesBodiesAndObjects)
{
    auto* b = new c_bdd_bullet();
    set_ref("B", b);
    // Builds the world directly, without waiting for a first update as UpdateAndRestart does.
    b->rebuild();
    ASSERT_NE(b->world, nullptr);
    // Spheres, boxes, transforms and bodies are each numbered from 0 in a list of their own, so a
    // box and a sphere can both have number 0. A number means something only together with its
    // kind.
    EXPECT_EQ(text("qvk.bdd.create_sphere_shape(B, 2)"), "0");
    EXPECT_EQ(text("qvk.bdd.create_sphere_shape(B, 1)"), "1");
    EXPECT_EQ(text("qvk.bdd.create_box_shape(B, 2, 4, 6)"), "0");
    EXPECT_EQ(text("qvk.bdd.create_transform(B, 0, 5, 0)"), "0");
    // The arguments after the module are mass, transform, shape and kind, with 1 for a sphere and
    // 2 for a box. Kind 4 makes no body yet the answer is also 0, so only the empty list shows it.
    EXPECT_EQ(text("qvk.bdd.create_rigid_body(B, 1, 0, 0, 4)"), "0");
    EXPECT_TRUE(b->bodies.empty());
    {
        print_probe probe;
        EXPECT_EQ(text("qvk.bdd.create_rigid_body(B, 1, 0, 9, 1)"), "0");
        EXPECT_TRUE(probe.has("Shape id out of range !"));
    }
    // Number 0 is still free: neither the unknown kind nor the shape number out of range used one
    // up.
    EXPECT_EQ(text("qvk.bdd.create_rigid_body(B, 1, 0, 0, 1)"), "0");
    EXPECT_EQ(text("qvk.bdd.create_rigid_body(B, 1, 0, 0, 2)"), "1");
    const double sphere = lua_number(L, "return qvk.bdd.add_object_bid(B, 1, 0, 0, 0, 1)");
    const double box = lua_number(L, "return qvk.bdd.add_object_bid(B, 1, 0, 0, 1, 2)");
    EXPECT_EQ(box, sphere + 1);
    // A box's size is twice its inner half extents (its collision margin off).
    const btScalar margin = b->box_shapes[0]->getMargin();
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(lua_number(L, "return select(" + std::to_string(k) + ", qvk.bdd.get_size_bid(B, " +
                                      std::to_string((int)box) + "))"),
                    2 * k - 2 * margin, 1e-5)
            << k;
    EXPECT_EQ(text("qvk.bdd.get_size_bid(B, " + std::to_string((int)sphere) + ")"), "2");
    // A body already in the world (the box's) is refused.
    {
        print_probe probe;
        EXPECT_EQ(text("qvk.bdd.add_object_bid(B, 1, 0, 0, 1, 2)"), "nil");
        EXPECT_TRUE(probe.has("OBJECT ADD ERROR ! the body is already in the world"));
    }
    // A deleted sphere's record and id come back on the next add, which
    // takes what it is handed (here a new box body).
    EXPECT_EQ(lua_number(L, "return qvk.bdd.delete_obj_bid(B, " + std::to_string((int)sphere) + ")"), sphere);
    EXPECT_EQ(text("qvk.bdd.create_rigid_body(B, 1, 0, 0, 2)"), "2");
    EXPECT_EQ(lua_number(L, "return qvk.bdd.add_object_bid(B, 1, 0, 0, 2, 2)"), sphere);
    // The record counts kinds from 0, one below the number Lua passes: 0 is a sphere, 1 a box. The
    // reused record has to take over the new kind and body and keep nothing of the sphere.
    EXPECT_EQ(b->find((INT32)sphere)->kind, 1);
    EXPECT_EQ(b->find((INT32)sphere)->body, b->bodies[2]);
    {
        print_probe probe;
        EXPECT_EQ(text("qvk.bdd.delete_obj_bid(B, 999)"), "nil");
        EXPECT_TRUE(probe.has("No bid in map"));
    }
    {
        print_probe probe;
        EXPECT_EQ(text("qvk.bdd.get_pos_bid(B, 999)"), "nil");
        EXPECT_TRUE(probe.has("lua::n_bdd::get_pos_bid() : not a valid bid : 999"));
    }
    // Gravity: stored as the parameters, the world gets the negation.
    ASSERT_EQ(run("qvk.bdd.set_gravity(B, 0, 9.5, 0)"), "");
    EXPECT_EQ(b->gravity_y, 9.5f);
    EXPECT_FLOAT_EQ((float)b->world->getGravity().y(), -9.5f);
    // Static and dynamic bodies; a body made with mass 0 stays static.
    const std::string x = std::to_string((int)box);
    // The value is read as a switch: nil and 0 make the body static, 2 makes it dynamic. Lua
    // itself would treat 0 as true, so the binding has to test the number.
    ASSERT_EQ(run("qvk.bdd.set_dynamic(B, " + x + ", nil)"), "");
    EXPECT_TRUE(b->find((INT32)box)->body->isStaticObject());
    ASSERT_EQ(run("qvk.bdd.set_dynamic(B, " + x + ", 2)"), "");
    EXPECT_FALSE(b->find((INT32)box)->body->isStaticObject());
    ASSERT_EQ(run("qvk.bdd.set_dynamic(B, " + x + ", 0)"), "");
    EXPECT_TRUE(b->find((INT32)box)->body->isStaticObject());
    EXPECT_EQ(b->find((INT32)box)->kind, 1);
    ASSERT_EQ(run("local t = qvk.bdd.create_transform(B, 0, 0, 0) "
                  "local r = qvk.bdd.create_rigid_body(B, 0, t, 0, 2) "
                  "STATIC = qvk.bdd.add_object_bid(B, 0, t, 0, r, 2) qvk.bdd.set_mass_bid(B, STATIC, 5)"),
              "");
    c_bullet_obj* still = b->find((INT32)lua_number(L, "return STATIC"));
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(still->body->isStaticObject());
    // The new mass does reach the body, as 1 / 5 = 0.2, but neither the static flag nor the mass
    // stored in the record follows it.
    EXPECT_FLOAT_EQ((float)still->body->getInvMass(), 0.2f);
    EXPECT_EQ(still->mass, 0.f);
    // Size: the stored size follows the numbers; a sphere keeps 2 x radius.
    ASSERT_EQ(run("local sh = qvk.bdd.create_sphere_shape(B, 1) "
                  "local t = qvk.bdd.create_transform(B, 0, 0, 0) "
                  "local r = qvk.bdd.create_rigid_body(B, 1, t, sh, 1) "
                  "BALL = qvk.bdd.add_object_bid(B, 1, t, sh, r, 1)"),
              "");
    ASSERT_EQ(b->find((INT32)lua_number(L, "return BALL"))->kind, 0);
    const std::string s = std::to_string((int)lua_number(L, "return BALL"));
    ASSERT_EQ(run("qvk.bdd.set_size_bid(B, " + s + ", 3, 3, 3)"), "");
    EXPECT_EQ(text("qvk.bdd.get_size_bid(B, " + s + ")"), "3");
    // The size is read again after a step to show that stepping does not bring back the old one.
    b->step(1.0 / 60);
    EXPECT_EQ(text("qvk.bdd.get_size_bid(B, " + s + ")"), "3");
    delete b;
}

// Two equal spheres start at the same height, 5 apart in x so that they cannot touch. The locked
// one has 0 as its second factor, which blocks movement along y; the free one shows that gravity
// really acts.
TEST_F(lua_bdd_test, LinearAndAngularFactorsKeepABodyInItsPlane)
{
    auto* b = new c_bdd_bullet();
    set_ref("B", b);
    b->rebuild();
    ASSERT_EQ(run("qvk.bdd.set_gravity(B, 0, 10, 0) "
                  "local s = qvk.bdd.create_sphere_shape(B, 1) "
                  "local t1 = qvk.bdd.create_transform(B, 0, 10, 0) "
                  "local t2 = qvk.bdd.create_transform(B, 5, 10, 0) "
                  "local r1 = qvk.bdd.create_rigid_body(B, 1, t1, s, 1) "
                  "local r2 = qvk.bdd.create_rigid_body(B, 1, t2, s, 1) "
                  "LOCKED = qvk.bdd.add_object_bid(B, 1, t1, s, r1, 1) "
                  "FREE = qvk.bdd.add_object_bid(B, 1, t2, s, r2, 1) "
                  "qvk.bdd.lock_move_rotate_bid(B, LOCKED, 1, 0, 1, 0, 1, 0)"),
              "");
    // Sixty steps make one second. Under a gravity of 10 the free sphere falls about 10 * 1 / 2 =
    // 5, from 10 to roughly 5, and the limit of 6 leaves room for the step-wise integration.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(b->step(1.0 / 60));
    EXPECT_FLOAT_EQ((float)lua_number(L, "return select(2, qvk.bdd.get_pos_bid(B, LOCKED))"), 10.f);
    EXPECT_LT(lua_number(L, "return select(2, qvk.bdd.get_pos_bid(B, FREE))"), 6.0);
    delete b;
}

// ---------------------------------------------------------------- blobs, datasets, curve keys

TEST_F(lua_bdd_test, BlobQueries)
{
    auto* m = new c_bdd_blob();
    set_ref("BL", m);
    auto* other = new c_master_boid();
    set_ref("NB", other);
    EXPECT_EQ(text("qvk.bdd.get_blob_nb(BL)"), "0");
    ASSERT_EQ(run("qvk.bdd.add_blob(BL, 7, 10, 20, 4, 2)"), "");
    EXPECT_EQ(lua_text(L, "local a, b, c, d = qvk.bdd.get_blob_xy_sxy(BL, 1) return a..','..b..','..c..','..d"),
              "10,20,4,2");
    EXPECT_EQ(lua_text(L, "local a, b, c = qvk.bdd.get_blob_id_xy(BL, 1) return a..','..b..','..c"), "7,10,20");
    // Blobs are numbered from 1. With one blob, both 0 and 2 lie outside and give nil without a
    // Lua error.
    EXPECT_EQ(text("qvk.bdd.get_blob_xy(BL, 0)"), "nil");
    EXPECT_EQ(text("qvk.bdd.get_blob_xy(BL, 2)"), "nil");
    m->blobs[0].contour.points = {{1, 2}, {3, 4}, {5, 6}};
    // Only as many entries as the contour has points are written, and older ones behind them stay.
    // A caller reusing a table must go by the returned count, since #T may be larger.
    ASSERT_EQ(run("T = {[4] = 'keep'} N = qvk.bdd.get_blob_polyline_to_table(T, BL, 1)"), "");
    EXPECT_EQ(text("N"), "3");
    EXPECT_EQ(text("T[1][1] .. ',' .. T[3][2] .. ',' .. T[4]"), "1,6,keep");
    {
        print_probe probe;
        // A module without blobs gives nil and a printed line here, while the polyline function
        // below raises a Lua error for the same module.
        EXPECT_EQ(text("qvk.bdd.get_blob_nb(NB)"), "nil");
        EXPECT_TRUE(probe.has("object of class master_boid don't have a qvklua::n_bdd::get_blob_nb()."));
    }
    EXPECT_TRUE(has(run("qvk.bdd.get_blob_polyline_to_table({}, NB, 1)"), "don't have a"));
    ASSERT_EQ(run("qvk.bdd.clear_blob(BL)"), "");
    EXPECT_EQ(text("qvk.bdd.get_blob_nb(BL)"), "0");
    // The contour module is read from its own list.
    auto* contour = new c_bdd_img_contour();
    set_ref("CO", contour);
    EXPECT_EQ(text("qvk.bdd.get_blob_nb(CO)"), "0");
    c_blob b;
    b.id = 3;
    // The last two numbers are half sizes: 0.5 and 1 come back from Lua as widths of 1 and 2.
    b.set_center_box(1, 2, 0.5f, 1);
    contour->blobs_kept.push_back(b);
    EXPECT_EQ(lua_text(L, "local a, b, c, d, e = qvk.bdd.get_blob_id_xy_sxy(CO, 1) "
                          "return a..','..b..','..c..','..d..','..e"),
              "3,1,2,1,2");
    // A blob with an empty contour and a blob number past the end both give 0, so the count alone
    // does not tell them apart.
    EXPECT_EQ(text("qvk.bdd.get_blob_polyline_to_table({}, CO, 1)"), "0");
    EXPECT_EQ(text("qvk.bdd.get_blob_polyline_to_table({}, CO, 2)"), "0");
    delete contour;
    // A tracking module answers with its tracks, the track id as blob id.
    auto* tracking = new c_bdd_blob_tracking();
    set_ref("TR", tracking);
    // The track is built from the blob with id 3, so the 42 read below proves that the track id is
    // the one reported.
    c_blob_track t(b);
    t.id_tracking = 42;
    tracking->blobs.push_back(t);
    // The module keeps its count apart from the list, so both have to be set.
    tracking->blob_nb = 1;
    EXPECT_EQ(lua_text(L, "local a, b, c = qvk.bdd.get_blob_id_xy(TR, 1) return a..','..b..','..c"), "42,1,2");
    EXPECT_EQ(text("qvk.bdd.get_blob_nb(TR)"), "1");
    delete tracking;
    delete other;
    delete m;
}

// Both parts deal with numbers out of range, in two ways: dataset positions wrap around, curve
// numbers are clamped to the nearest existing set.
TEST_F(lua_bdd_test, DatasetsAndCurveKeys)
{
    auto* p = new c_bdd_opencl_part();
    set_ref("OP", p);
    // Position 199 is index 198, and the values after it run on into index 199 and then index 0,
    // so the dataset is a ring of 200. Position 0 below is one before the first and lands on index
    // 199.
    ASSERT_EQ(run("qvk.bdd.set_dataset_float(OP, 199, 5, 6, 7)"), "");
    EXPECT_EQ(p->dataset[198], 5.f);
    EXPECT_EQ(p->dataset[199], 6.f);
    EXPECT_EQ(p->dataset[0], 7.f);
    ASSERT_EQ(run("qvk.bdd.set_dataset_float(OP, 0, 9)"), "");
    EXPECT_EQ(p->dataset[199], 9.f);
    EXPECT_TRUE(has(run("qvk.bdd.set_dataset_float(OP, 1)"), "not enough arguments : 2 instead of 3 at least."));
    EXPECT_TRUE(has(run("qvk.bdd.update_dataset(OP, 1, 2)"), "3 arguments instead of 1 or 2."));

    auto* e = new c_bdd_curve_edit();
    set_ref("CE", e);
    // Starts from no sets at all, so that the next call has to create the one it reads.
    e->delete_all_sets();
    EXPECT_EQ(text("qvk.bdd.get_curve_val(CE, 1, 0.5)"), "0");  // makes a first set
    ASSERT_EQ(e->sets.size(), 1u);
    // The first curve now rises from 0 at 0 to 2 at 1, so 0.5 gives 1 and 0.25 gives 0.5. Curve
    // numbers 0 and -3 both read this first set, and 9 reads the last one, whose single key gives
    // 7.
    e->sets[0]->insert_key(1)->pos_u = 2;
    c_control_key* second = e->new_control_key();
    second->keys[0]->pos_u = 7;  // one key: its value everywhere
    EXPECT_EQ(text("qvk.bdd.get_curve_val(CE, 0, 0.5)"), "1");
    EXPECT_EQ(text("qvk.bdd.get_curve_val(CE, -3, 0.25)"), "0.5");
    EXPECT_EQ(text("qvk.bdd.get_curve_val(CE, 9, 0.5)"), "7");
    delete e;
    delete p;
}

// add_sphere: exactly five arguments, exactly the field generator, the
// centre's coordinates as plain numbers; nothing happens before a grid.
TEST_F(lua_bdd_test, AddSphereReachesTheFieldGenerator)
{
    auto* f = new c_bdd_field_gene();
    set_ref("FG", f);
    auto* blob = new c_bdd_blob();
    set_ref("BL", blob);
    // Without cells the call is accepted and does nothing; it must not allocate a grid of its own.
    ASSERT_EQ(run("qvk.bdd.add_sphere(FG, 0, 0, 0, 1)"), "");
    EXPECT_EQ(f->cells, nullptr);
    const FLOAT32 lo[3] = {0, 0, 0};
    const FLOAT32 id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    f->precision = 1;
    // Both corners are the same point and the matrix is the identity, yet cells are allocated
    // around it, which puts the origin on cell (2, 2, 2) at a precision of 1.
    f->compute_bounds(lo, lo, id);
    ASSERT_NE(f->cells, nullptr);
    // Filling the cells by hand gives them a known start, so the value read below comes from
    // add_sphere alone.
    for (INT64 c = 0; c < f->capacity; ++c)
        f->cells[c] = c_bdd_field_gene::FAR_VALUE;
    // The string '0' is read as a number and true as a radius of 1. The centre cell holds distance
    // minus radius, 0 - 1 = -1.
    ASSERT_EQ(run("qvk.bdd.add_sphere(FG, '0', 0, 0, true)"), "");
    // Cell (2, 2, 2) sits at the centre: 1 inside a radius of 1.
    EXPECT_EQ(f->cell_value(2, 2, 2), -1.f);
    EXPECT_TRUE(has(run("qvk.bdd.add_sphere(FG, 0, 0, 0)"), "4 arguments instead of 5."));
    EXPECT_TRUE(has(run("qvk.bdd.add_sphere(BL, 0, 0, 0, 1)"),
                    "object is not from class bdd_field_gene but of class bdd_blob"));
    delete blob;
    delete f;
}
