// The module table's voxel, particle, boid, wall, interaction and particle-
// solver functions, on the modules they drive.
#include <cmath>
#include <string>
#include <vector>

#include "../base/print_probe.h"
#include "bdd/curve/curve_modules.h"
#include "bdd/deformer/def_interaction.h"
#include "bdd/image/bdd_img.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/point/bdd_blob.h"
#include "bdd/point/point_modules.h"
#include "bdd/simulation/simulation_modules.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "lua/lua_bdd.h"
#include "lua/lua_register.h"
#include "lua_fixture.h"

namespace {

// Minimal image bank for the colour map test. Both index queries answer 0, so nothing the test
// reads from the bank can depend on a current image or a selection in an interface.
class c_test_bank : public c_bind_img<c_img_2d> {
public:
    c_test_bank() : c_bind_img<c_img_2d>(1, 16) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

// Fixture that drives the Lua functions on modules built in C++. A test creates the modules, hands
// them to scripts through set_ref, runs calls with run or values, and then checks the modules'
// fields directly. The test keeps ownership and deletes the modules itself.
class lua_bdd_families : public lua_test {
protected:
    void SetUp() override
    {
        // The plug comes before the base set-up, and TearDown drops the "bdd" entry after the base
        // tear-down, so the registration covers everything the base fixture does in between.
        lua_bdd_plug();
        lua_test::SetUp();
    }
    void TearDown() override
    {
        // The current module is a static pointer, and a test may delete the module it made
        // current. Without this reset the next test would start with a dangling pointer, and the
        // checks for "No cur bdd" would not hold.
        c_bdd::lua_cur = nullptr;
        lua_test::TearDown();
        lua_registrar_set("bdd", nullptr);
    }
    // Scripts hold a module as a plain number, the reference given by get_obj_ref, stored in a Lua
    // global. Lua therefore never owns the object, and the global stays set after the object is
    // deleted.
    void set_ref(const char* name, c_obj_ui* obj)
    {
        lua_pushnumber(L, (lua_Number)c_obj_ui::get_obj_ref(obj));
        lua_setglobal(L, name);
    }
    // Returns the error text of the script. An empty string means that the code ran without a Lua
    // error, not that the call had an effect, so the tests check the fields afterwards.
    std::string run(const std::string& code) { return lua_run(L, code); }
    std::string text(const std::string& expression) { return lua_text(L, "return tostring((" + expression + "))"); }
    double number(const std::string& code) { return lua_number(L, code); }
    // The values a call returns, as "a,b,c" ("" for none).
    std::string values(const std::string& call)
    {
        // The table constructor catches all results of the call, and tostring is needed because
        // table.concat refuses booleans. The trip through unpack drops a lone nil, so "" stands
        // for a call without results as well as for one that returns nil.
        return lua_text(L, "local t = {" + call + "} local s = {} for i = 1, select('#', unpack(t)) do "
                               "s[i] = tostring(t[i]) end return table.concat(s, ',')");
    }
    // Error texts are matched by fragment, so an expectation need not repeat the position or
    // function name that comes before it.
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// ---------------------------------------------------------------- voxels

TEST_F(lua_bdd_families, VoxelShapesAndOperationsOnTheLuaCurrentModule)
{
    auto* v = new c_bdd_voxel();
    set_ref("V", v);
    auto* pa = new c_bdd_particle();
    set_ref("PA", pa);
    EXPECT_TRUE(has(run("qvk.bdd.render_boule(0, 0, 0, 1)"), "No cur bdd, so can return bdd of class"));
    ASSERT_EQ(run("qvk.bdd.set_lua_cur(PA)"), "");
    // The particle module was accepted as current by set_lua_cur. Its class is checked when a
    // voxel function uses it, so the error appears here and not at the selection.
    EXPECT_TRUE(has(run("qvk.bdd.render_cube(0, 0, 0, 1)"),
                    "object is not from class bdd_voxel but of class bdd_particle"));
    ASSERT_EQ(run("qvk.bdd.set_lua_cur(V)"), "");

    // Cell 23 along x sits at 0.46875 of a cube of half size 0.5: solid with
    // hardness 1, almost at the edge colour with hardness 0.
    ASSERT_EQ(run("qvk.bdd.render_cube(0, 0, 0, 1)"), "");
    EXPECT_FLOAT_EQ(v->cell(0, 23, 16, 16)[3], 1.f);
    // Brings the cell back to 0, so the value read after the next cube comes from that cube alone.
    ASSERT_EQ(run("qvk.bdd.render_op1('clear', 1)"), "");
    EXPECT_FLOAT_EQ(v->cell(0, 23, 16, 16)[3], 0.f);
    // An explicit nil is not the same as leaving the hardness out: nil reads as 0, while the
    // omitted argument above gave 1.
    ASSERT_EQ(run("qvk.bdd.render_cube(0, 0, 0, 1, nil)"), "");
    // With 32 cells over -1..1, the centre of cell i is (i + 0.5) / 16 - 1. Cell 23 gives 0.46875,
    // and 1 - 0.46875 / 0.5 = 0.0625. Cell 16 sits at 0.03125, hence 0.9375, and cell 25 at
    // 0.59375, beyond the half size.
    EXPECT_FLOAT_EQ(v->cell(0, 23, 16, 16)[3], 0.0625f);
    EXPECT_FLOAT_EQ(v->cell(0, 16, 16, 16)[3], 0.9375f);
    EXPECT_FLOAT_EQ(v->cell(0, 25, 16, 16)[3], 0.f);  // outside the cube

    ASSERT_EQ(run("qvk.bdd.render_op1('fill', 1, 0.25, 0.5, 0.75, 1)"), "");
    // Two opposite corners of the volume are read, to show that the fill reaches both ends.
    // Scripts count buffers from 1, so buffer 1 there is index 0 here.
    for (const FLOAT32* c : {v->cell(0, 0, 0, 0), v->cell(0, 31, 31, 31)}) {
        EXPECT_FLOAT_EQ(c[0], 0.25f);
        EXPECT_FLOAT_EQ(c[2], 0.75f);
        EXPECT_FLOAT_EQ(c[3], 1.f);
    }
    // The source comes first and the destination second: script buffer 3 is index 2, which now
    // holds the 0.5 of the fill.
    ASSERT_EQ(run("qvk.bdd.render_op2('copy', 1, 3)"), "");
    EXPECT_FLOAT_EQ(v->cell(2, 5, 5, 5)[1], 0.5f);
    // Target 9 would be index 8, but the module ends up on index 5. An out-of-range target raises
    // no Lua error.
    ASSERT_EQ(run("qvk.bdd.render_op1('set_target', 9)"), "");
    EXPECT_EQ(v->buffer_cur, 5);
    // Starting a render also puts the target back on the first buffer, which the drawing calls
    // further down rely on.
    ASSERT_EQ(run("qvk.bdd.begin_render()"), "");
    EXPECT_EQ(v->buffer_cur, 0);

    // The rows run in order on the same module, and the accepted ones do change it. The counts in
    // the messages include the operation name, so 'fill', one buffer and 17 values make 19.
    const struct {
        const char* code;
        const char* want;  // "" : accepted
    } rows[] = {
        {"qvk.bdd.render_op1('fill', 1, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)",
         "too many arguments : 19 instead of 18."},
        {"qvk.bdd.render_op2('add', 1)", "not enough arguments : 2 instead of 3 at least."},
        {"qvk.bdd.render_op0('bogus')", "render_op0( bogus, ... ) failed : don't know this operation"},
        {"qvk.bdd.render_op0('clear')", "render_op0( clear, ... ) failed : this operation need buffers"},
        {"qvk.bdd.render_op1('cpy', 1)", "failed : this operation don't need just one buffer"},
        {"qvk.bdd.render_op2('fill', 1, 2)", "failed : this operation don't need two buffers"},
        {"qvk.bdd.render_op0(nil)", "at position 1 nil where string needed"},
        {"qvk.bdd.render_op1('clear', 'x')", "at position 2 no number but a"},
        {"qvk.bdd.render_op3('fill', 1, 2, 3)", ""},
        {"qvk.bdd.render_op0({})", ""},  // an empty name clears the current buffer
        {"qvk.bdd.render_segment(0, 0, 0, 1, 1, 1)", "6 arguments instead of 7 or 8."},
        {"qvk.bdd.render_sphere(0, 0, 0, 1, 1)", "not the right arguments number : 5 instead of 6."},
        {"qvk.bdd.render_plane_axe(2, -1)", "not the right arguments number : 2 instead of 3."},
    };
    for (const auto& r : rows) {
        const std::string e = run(r.code);
        if (r.want[0] == 0)
            EXPECT_EQ(e, "") << r.code;
        else
            EXPECT_TRUE(has(e, r.want)) << r.code << " -> " << e;
    }
    // The earlier fill had left an alpha of 1 in this buffer. It reads 0 now because the row with
    // the empty name cleared the current buffer, which begin_render had set to index 0.
    EXPECT_FLOAT_EQ(v->cell(0, 3, 3, 3)[3], 0.f);

    // A slab across y, graded from the first colour to the second.
    ASSERT_EQ(run("qvk.bdd.render_plane_axe(2, -1, 0)"), "");
    // Row 3 lies at y = 3.5 / 16 - 1 = -0.78125, inside the slab, and row 20 at 0.28125, outside
    // it. Axis 2 is y, as axes count from 1 here.
    EXPECT_GT(v->cell(0, 20, 3, 20)[3], 0.5f);
    EXPECT_FLOAT_EQ(v->cell(0, 20, 20, 20)[3], 0.f);
    ASSERT_EQ(run("qvk.bdd.render_segment(-1, 0, 0, 1, 0, 0, 0.2)"), "");
    // Cell 2 is at x = -0.84375, near the start of the segment, and about 0.044 away from its
    // axis, well within 0.2.
    EXPECT_FLOAT_EQ(v->cell(0, 2, 16, 16)[3], 1.f);
    ASSERT_EQ(run("qvk.bdd.render_sphere(0, 0, 0, 1, 0.25, 0.125)"), "");
    EXPECT_FLOAT_EQ(v->cell(0, 24, 16, 16)[3], 1.f);  // on the shell (0.53)
    ASSERT_EQ(run("qvk.bdd.render_cylinder_y(0, 5, 0, 1, 0.25, 0.125)"), "");
    // The given y of 5 is far outside the -1..1 volume, and row 30 (y = 0.90625) is still filled,
    // because the shape does not depend on y.
    EXPECT_FLOAT_EQ(v->cell(0, 24, 30, 16)[3], 1.f);  // the whole height
    delete pa;
    delete v;
}

TEST_F(lua_bdd_families, VoxelLinesColoursAndColourMaps)
{
    auto* v = new c_bdd_voxel();
    set_ref("V", v);
    auto* pa = new c_bdd_particle();
    set_ref("PA", pa);
    // Adds a vertical line of 3 points from (1, 2, 3) upwards in steps of 0.5, with value 7 on
    // each point.
    ASSERT_EQ(run("qvk.bdd.add_point_line_y(V, 1, 2, 3, 0.5, 3, 7)"), "");
    ASSERT_EQ(v->points.size(), 3u);
    const FLOAT32 ys[] = {2, 2.5f, 3};
    for (INT32 k = 0; k < 3; ++k) {
        const auto& p = v->points[(size_t)k];
        EXPECT_FLOAT_EQ(p.y, ys[k]);
        // Each point stores how many points of its line are still above it (2, 1, 0). The length
        // of the line is kept on its first point, and the others hold 0.
        EXPECT_EQ(p.above, 2 - k);
        EXPECT_EQ(p.line_count, k == 0 ? 3 : 0);
        EXPECT_EQ(p.value, 7);
        EXPECT_EQ(p.buffer_colour, 1);
        EXPECT_EQ(p.module_colour, 0);
    }
    EXPECT_FLOAT_EQ(v->box_max[1], 3.f);
    ASSERT_EQ(run("qvk.bdd.set_lua_cur(V)"), "");
    // Without a module reference the call goes to the Lua current module. The count is 0 here, so
    // no line is added and the list keeps its single entry.
    ASSERT_EQ(run("qvk.bdd.add_point_line_y(5, 5, 5, 1, 0, 1)"), "");
    EXPECT_EQ(v->lines.size(), 1u);
    {
        print_probe probe;
        // Lines count from 1 in scripts, but the message prints the index counted from 0: 0 is
        // reported as -1 and 2 as 1. A bad index prints a line and raises no Lua error.
        ASSERT_EQ(run("qvk.bdd.set_line_y(V, 0, true, true)"), "");
        EXPECT_TRUE(probe.has("no line y with index -1."));
        ASSERT_EQ(run("qvk.bdd.set_line_y(2, true, true)"), "");
        EXPECT_TRUE(probe.has("no line y with index 1."));
    }
    EXPECT_EQ(v->points[0].module_colour, 0);
    // The flags take booleans and numbers alike: false turns the buffer colour off and 1 turns the
    // module colour on. One call changes all points of the line.
    ASSERT_EQ(run("qvk.bdd.set_line_y(1, false, 1)"), "");
    for (const auto& p : v->points) {
        EXPECT_EQ(p.buffer_colour, 0);
        EXPECT_EQ(p.module_colour, 1);
    }
    EXPECT_TRUE(has(run("qvk.bdd.begin_render(PA)"), "at position 1 object is not from class bdd_voxel"));
    EXPECT_TRUE(has(run("qvk.bdd.end_render(PA)"), "at position 1 object is not from class bdd_voxel"));
    EXPECT_EQ(run("qvk.bdd.end_render()"), "");

    // Colours: slot from 1, alpha 1 by default; a slot outside 1..8 writes nothing.
    ASSERT_EQ(run("qvk.bdd.set_color(2, 0.1, 0.2, 0.3)"), "");
    EXPECT_FLOAT_EQ(v->colours[1][2], 0.3f);
    EXPECT_FLOAT_EQ(v->colours[1][3], 1.f);
    {
        print_probe probe;
        // Slots 9 and 0 lie just outside the range on either side. Each prints a message instead
        // of raising an error, and the 0.5 differs from the stored 1, so a stray write to slot 1
        // or 8 would show in the checks below.
        ASSERT_EQ(run("qvk.bdd.set_color(9, 0.5, 0.5, 0.5, 0.5)"), "");
        ASSERT_EQ(run("qvk.bdd.set_color(0, 0.5, 0.5, 0.5, 0.5)"), "");
        EXPECT_EQ(probe.count("no colour slot"), 2);
    }
    EXPECT_FLOAT_EQ(v->colours[0][0], 1.f);
    EXPECT_FLOAT_EQ(v->colours[7][3], 1.f);

    // Colour maps from the 2D bank.
    c_test_bank bank;
    // The global now points at a local object, so it has to go back to null before this function
    // ends.
    bdd_img_bank = &bank;
    ASSERT_EQ(run("qvk.bdd.set_color_map(1, 2)"), "");
    EXPECT_TRUE(v->colour_map_on);
    ASSERT_NE(v->maps[0].image, nullptr);
    // The four values a map gets when the call names just the slot and the image.
    const FLOAT32 abcd[] = {0, 0.5f, 1, 1};
    for (INT32 k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(v->maps[0].abcd[k], abcd[k]);
    // Leaving the image out for slot 1 switches the colour map off again.
    ASSERT_EQ(run("qvk.bdd.set_color_map(1)"), "");
    EXPECT_FALSE(v->colour_map_on);
    // Filling slot 3 stores its values but leaves the flag as it was, so a map in this slot does
    // not turn colour mapping on by itself.
    ASSERT_EQ(run("qvk.bdd.set_color_map(3, 2, 0.25)"), "");
    EXPECT_FALSE(v->colour_map_on);
    EXPECT_FLOAT_EQ(v->maps[2].abcd[0], 0.25f);
    ASSERT_EQ(run("qvk.bdd.set_color_map(1, -1)"), "");
    EXPECT_FALSE(v->colour_map_on);
    EXPECT_TRUE(has(run("qvk.bdd.set_color_map(1, 2, 3, 4, 5, 6, 7)"), "too many arguments : 7 instead of 6."));
    bdd_img_bank = nullptr;

    // Another class answers set_color with its own message.
    ASSERT_EQ(run("qvk.bdd.set_lua_cur(PA)"), "");
    {
        print_probe probe;
        // A current module without colours is not a Lua error: the script goes on and a message is
        // printed. Having no current module, as after the empty set_lua_cur below, does stop the
        // script.
        ASSERT_EQ(run("qvk.bdd.set_color(1, 1, 1, 1)"), "");
        EXPECT_TRUE(probe.has("method c_bdd::set_color() not implemented"));
    }
    ASSERT_EQ(run("qvk.bdd.set_lua_cur()"), "");
    EXPECT_TRUE(has(run("qvk.bdd.set_color(1, 1, 1, 1)"), "No cur bdd."));
    delete pa;
    delete v;
}

// ---------------------------------------------------------------- particles, boids, walls

TEST_F(lua_bdd_families, ParticlesAndBoids)
{
    auto* pa = new c_bdd_particle();
    set_ref("PA", pa);
    auto* b = new c_bdd_boid();
    set_ref("B", b);
    // Four boids make ids 1 to 4 valid for the calls by id below. Index 0 in the vector is id 1.
    b->boids.boids.resize(4);
    ASSERT_EQ(run("qvk.bdd.add_particle_at(PA, 1, 0, 0) qvk.bdd.add_particle_at(PA, 2, 0, 0) "
                  "qvk.bdd.add_particle_at(PA, 3, 0, 0)"),
              "");
    // add_particle_at just queues a request. The particles come into being in update(), so a
    // script cannot count on them right after the call.
    EXPECT_EQ(pa->particles.size(), 0u);
    pa->update();
    ASSERT_EQ(pa->particles.size(), 3u);
    // The last offset queued goes first.
    EXPECT_FLOAT_EQ(pa->particles[0].pos[0], 3.f);
    EXPECT_FLOAT_EQ(pa->particles[2].pos[0], 1.f);
    // A random particle of the three, standing still.
    const std::string pick = values("qvk.bdd.get_random_point_and_speed(PA, 0)");
    // The pick is random, so each of the three particles has to be accepted. The six values are
    // the position followed by the speed.
    EXPECT_TRUE(pick == "1,0,0,0,0,0" || pick == "2,0,0,0,0,0" || pick == "3,0,0,0,0,0") << pick;
    EXPECT_TRUE(has(run("qvk.bdd.add_particle_at(PA, 1, 2)"), "3 arguments instead of 1 or 4."));
    EXPECT_TRUE(has(run("qvk.bdd.add_particle_at(B)"), "object is not from class bdd_particle but of class bdd_boid"));
    EXPECT_EQ(values("qvk.bdd.get_random_point_and_speed(B, 0)"), "0,0,0,0,0,0");

    EXPECT_EQ(values("qvk.bdd.set_box_by_id(B, 3, 2, 4)"), "true");
    const auto& boid = b->boids.boids[2];
    const FLOAT32 box[] = {2, 4, 1}, half[] = {1, 2, 0.5f};
    for (INT32 a = 0; a < 3; ++a) {
        // The third size was left out and becomes 1. The half sizes are stored next to the full
        // ones and must agree with them: 2, 4, 1 gives 1, 2, 0.5.
        EXPECT_FLOAT_EQ(boid.box[a], box[a]);
        EXPECT_FLOAT_EQ(boid.half[a], half[a]);
    }
    // Ids outside 1..4 are neither a Lua error nor a false: the result is the empty text, so a
    // script sees nil.
    for (const char* call : {"qvk.bdd.set_box_by_id(B, 0, 2, 4)", "qvk.bdd.set_box_by_id(B, 5, 2, 4)",
                             "qvk.bdd.get_point_by_id(B, 0)", "qvk.bdd.set_point_by_id(B, 9, 1, 1)"})
        EXPECT_EQ(values(call), "") << call;
    EXPECT_EQ(values("qvk.bdd.set_point_by_id(B, 1, 5, 6)"), "true");
    EXPECT_EQ(values("qvk.bdd.get_point_by_id(B, 1)"), "5,6,0");
    // Setting a point also writes `from`, not just the position that get_point_by_id returns. The
    // z left out reads back as 0.
    EXPECT_FLOAT_EQ(b->boids.boids[0].from[1], 6.f);
    EXPECT_TRUE(has(run("qvk.bdd.get_point_by_id(B, 'x')"), "at position 2 no number but a"));
    EXPECT_TRUE(has(run("qvk.bdd.get_point_by_id(B, 1, 2)"), "not the right arguments number : 3 instead of 2."));
    delete b;
    delete pa;
}

TEST_F(lua_bdd_families, PeopleAtTheWallsAndTheFishLength)
{
    auto* w = new c_def_wall_interaction();
    set_ref("W", w);
    auto* d = new c_def_distance_field();
    set_ref("D", d);
    EXPECT_FLOAT_EQ(w->interaction_dist, 3.f);
    // Narrowed so that a person 3 units away is clearly beyond the limit instead of exactly on the
    // default.
    w->interaction_dist = 2.5f;
    // 2 units from KL1 (z = -3.9975): taken; 3 units away: KL1 keeps its person.
    ASSERT_EQ(run("qvk.bdd.add_human(W, 2, 0, -1.9975, 1)"), "");
    ASSERT_EQ(run("qvk.bdd.add_human(W, 2, 0, -0.9975, 5)"), "");
    // Had the second person been accepted, the value would be 5 and the stored z -0.9975.
    EXPECT_FLOAT_EQ(w->walls[0].value, 1.f);
    EXPECT_FLOAT_EQ(w->walls[0].human[2], -1.9975f);
    for (INT32 i = 1; i < c_def_wall_interaction::WALL_NB; ++i)
        EXPECT_EQ(w->walls[i].value, 0.f) << i;
    // Near the end wall and the last side wall at once.
    ASSERT_EQ(run("qvk.bdd.add_human(W, 19.5, 0, 2.5, true)"), "");
    EXPECT_FLOAT_EQ(w->walls[c_def_wall_interaction::END_WALL].value, 1.f);
    EXPECT_FLOAT_EQ(w->walls[8].value, 1.f);
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.end_humans(W)"), "");
        EXPECT_TRUE(probe.quiet());
    }
    // end_humans prints its report when this flag is set. With the flag off, the same walls gave
    // no output just above.
    w->b_debug = true;
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.end_humans(W)"), "");
        EXPECT_TRUE(probe.has("Wall interaction:"));
        EXPECT_TRUE(probe.has("KL1: (2.000000 -1.997500), 1.000000"));
        EXPECT_TRUE(probe.has("KR4: (19.500000 2.500000), 1.000000"));
        // The end wall holds a person at this point too, yet the report has no line for it.
        EXPECT_EQ(probe.count("END"), 0);
    }
    ASSERT_EQ(run("qvk.bdd.reset_walls(W)"), "");
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.end_humans(W)"), "");
        // After the reset no wall holds a person, and walls without one print nothing, so a single
        // line is left.
        EXPECT_EQ(probe.lines().size(), 1u);
    }
    ASSERT_EQ(run("qvk.bdd.update_fish_length(D, 4)"), "");
    EXPECT_FLOAT_EQ(d->fish_length, 4.f);
    // A boolean is taken as a number, so true replaces the 4 with 1.
    ASSERT_EQ(run("qvk.bdd.update_fish_length(D, true)"), "");
    EXPECT_FLOAT_EQ(d->fish_length, 1.f);
    EXPECT_TRUE(has(run("qvk.bdd.update_fish_length(W, 1)"),
                    "object is not from class def_distance_field but of class def_wall_interaction"));
    EXPECT_TRUE(has(run("qvk.bdd.add_human(W, 1, 2, 3)"), "4 arguments instead of 5."));
    EXPECT_TRUE(has(run("qvk.bdd.end_humans(D)"), "object is not from class def_wall_interaction"));
    delete d;
    delete w;
}

// ---------------------------------------------------------------- interaction

TEST_F(lua_bdd_families, BlobsTracksBoxesGridsAndInterception)
{
    auto* bl = new c_bdd_blob();
    set_ref("BL", bl);
    ASSERT_EQ(run("qvk.bdd.add_blob(BL, 1, 10, 10, 2, 4)"), "");
    ASSERT_EQ(bl->get_blob_nb(), 1);
    const c_blob* blob = bl->get_blob(0);
    // The position is the centre and the last two arguments are the full sizes: 10 - 2 / 2 = 9 and
    // 10 + 2 / 2 = 11 along x, 10 - 4 / 2 = 8 and 10 + 4 / 2 = 12 along y.
    EXPECT_FLOAT_EQ(blob->x_min, 9.f);
    EXPECT_FLOAT_EQ(blob->y_min, 8.f);
    EXPECT_FLOAT_EQ(blob->x_max, 11.f);
    EXPECT_FLOAT_EQ(blob->y_max, 12.f);

    auto* tr = new c_bdd_blob_tracking();
    set_ref("TR", tr);
    tr->tracks.resize(1);
    tr->tracks[0].ghost = true;
    // Tracks count from 1. With one track, 0 and 2 are out of range and answer false, so a script
    // cannot tell a missing track from one that is no ghost.
    EXPECT_EQ(values("qvk.bdd.get_ghost(TR, 0)"), "false");
    EXPECT_EQ(values("qvk.bdd.get_ghost(TR, 1)"), "true");
    EXPECT_EQ(values("qvk.bdd.get_ghost(TR, 2)"), "false");
    EXPECT_TRUE(has(run("qvk.bdd.get_ghost(BL, 1)"), "object is not from class bdd_blob_tracking but of class bdd_blob"));

    auto* bx = new c_bdd_boxes();
    set_ref("BX", bx);
    auto& b0 = bx->boxes[0];
    b0.enabled[0] = b0.enabled[1] = true;
    b0.max[0] = b0.max[1] = b0.max[2] = 1;
    auto& b1 = bx->boxes[1];
    b1.enabled[0] = b1.enabled[1] = true;
    b1.kind = 3;
    b1.min[0] = 2;
    b1.max[0] = 3;
    b1.control_id = 7;
    // This is the index of the last box in use, not a count: 1 covers boxes 0 and 1.
    bx->box_last = 1;
    EXPECT_EQ(values("qvk.bdd.get_control_id_from_xy(BX, 0.5, 0.5)"), "");  // control id 0
    EXPECT_EQ(values("qvk.bdd.get_control_id_from_xy(BX, 2.5, 100, 100)"), "7");  // tested on x only
    EXPECT_EQ(values("qvk.bdd.get_control_id_from_xy(BX, 5, 5)"), "");
    // A box needs both enabled flags. Clearing one is enough to hide it, although its bounds and
    // control id are unchanged.
    b1.enabled[1] = false;
    EXPECT_EQ(values("qvk.bdd.get_control_id_from_xy(BX, 2.5, 0)"), "");

    // A regular 5 x 5 grid, point (row r, column c) at (c, r): the inner cells
    // span 1..3; the grid lookup reads the point's y mirrored.
    auto* g = new c_bdd_grid_adjustable();
    set_ref("G", g);
    EXPECT_EQ(values("qvk.bdd.get_uv_from_xy(G, 2, -2)"), "");  // no active grid
    auto* grid = new c_grid_point3d();
    ASSERT_TRUE(grid->alloc(5, 5, true));
    for (INT32 i = 0; i < 5; ++i)
        for (INT32 j = 0; j < 5; ++j) {
            // Points are packed as three floats, row by row. Row 2, column 3 starts at 3 * (2 * 5
            // + 3) = 39, with x = 3 there and y = 2 at 40.
            grid->points[3 * (i * 5 + j)] = (FLOAT32)j;
            grid->points[3 * (i * 5 + j) + 1] = (FLOAT32)i;
        }
    g->points.map[0] = grid;
    g->grid_active = grid;
    // The result runs from 0 to 1 over the inner span. The y of -2 is read as 2, and (2 - 1) / (3
    // - 1) = 0.5 on both axes.
    EXPECT_EQ(values("qvk.bdd.get_uv_from_xy(G, 2, -2)"), "0.5,0.5");
    // (1.5 - 1) / 2 = 0.25 and (2.5 - 1) / 2 = 0.75. The optional fourth argument does not change
    // the answer here.
    EXPECT_EQ(values("qvk.bdd.get_uv_from_xy(G, 1.5, -2.5, 9)"), "0.25,0.75");
    EXPECT_EQ(values("qvk.bdd.get_uv_from_xy(G, 0.5, -0.5)"), "");  // the border ring
    EXPECT_TRUE(has(run("qvk.bdd.get_uv_from_xy(G, 1)"), "2 arguments instead of 3 or 4."));

    auto* cv = new c_bdd_curve_3d();
    set_ref("CV", cv);
    auto* pa = new c_bdd_particle();
    set_ref("PA", pa);
    const struct {
        const char* flag;
        const char* curve;  // answer of the curve module
    } flags[] = {{"true", "true"}, {"0.0", "false"}, {"2", "true"}, {"nil", "false"}, {"false", "false"}};
    // The setter returns the state that results, not whether the call worked. The particle module
    // cannot intercept, so it answers false even when asked to turn interception on. The number 0
    // counts as false here, unlike in plain Lua.
    for (const auto& f : flags) {
        EXPECT_EQ(values(std::string("qvk.bdd.set_ui_intercept(CV, ") + f.flag + ")"), f.curve) << f.flag;
        EXPECT_EQ(values("qvk.bdd.is_ui_intercept(CV)"), f.curve) << f.flag;
        EXPECT_EQ(values(std::string("qvk.bdd.set_ui_intercept(PA, ") + f.flag + ")"), "false") << f.flag;
        EXPECT_EQ(values("qvk.bdd.is_ui_intercept(PA)"), "false") << f.flag;
    }
    EXPECT_EQ(values("qvk.bdd.can_ui_intercept(CV)"), "true");
    EXPECT_EQ(values("qvk.bdd.can_ui_intercept(PA)"), "false");
    EXPECT_EQ(values("qvk.bdd.clear_ui_intercept_all(1, 2, 3)"), "");
    delete pa;
    delete cv;
    delete g;
    delete bx;
    delete tr;
    delete bl;
}

// ---------------------------------------------------------------- particle solver

TEST_F(lua_bdd_families, FlexSceneParticlesSpringsAndRigidRead)
{
    auto* f = new c_bdd_flex();
    set_ref("F", f);
    auto* v = new c_bdd_voxel();
    set_ref("V", v);
    ASSERT_EQ(run("qvk.bdd.flex.set_default(true, false, 0, 0)"), "");
    EXPECT_EQ(values("qvk.bdd.flex.create_begin(F)"), "true");
    EXPECT_EQ(values("qvk.bdd.flex.append_particle(F, 1, 2, 3, 0, 0, 1, 2, 3, 0.5, true, true, 7)"), "true");
    ASSERT_EQ(f->particles.count, 1);
    // The last three terms follow from the two flags and the 7 at the end of the call. The first
    // term is present even when both flags are false and the number is 0, as the third particle
    // shows.
    const INT32 phase = 0x7F000000 | 0x100000 | 0x400000 | 7;
    EXPECT_EQ(f->particles.phase[0], phase);
    const FLOAT32 vel[] = {2, 3, 1}, pos[] = {1, 2, 3, 0.5f};
    // The stored velocity is not in argument order: the 1, 2, 3 just before the 0.5 come out as 2,
    // 3, 1.
    for (INT32 a = 0; a < 3; ++a)
        EXPECT_FLOAT_EQ(f->particles.vel[(size_t)a], vel[a]);
    for (INT32 a = 0; a < 4; ++a)
        EXPECT_FLOAT_EQ(f->particles.pos[(size_t)a], pos[a]);
    EXPECT_EQ(f->particles.rigid[0], -1);
    // Ten arguments keep the defaults; a negative zero mass is stored as 0.
    ASSERT_EQ(run("qvk.bdd.flex.append_particle(F, 0, 0, 0, 0, 0, 0, 0, 0, -0.0)"), "");
    // set_default had asked for false and 0, but this particle has the second flag and the 7 of
    // the previous call. Optional arguments given once thus become the defaults of later calls,
    // until set_default changes them.
    EXPECT_EQ(f->particles.phase[1], phase);
    // Index 7 is the fourth component of the second particle (1 * 4 + 3). The sign is tested
    // explicitly because -0 and 0 compare equal.
    EXPECT_FALSE(std::signbit(f->particles.pos[7]));
    EXPECT_EQ(f->particles.active[1], 1);
    ASSERT_EQ(run("qvk.bdd.flex.set_default(false, false, 0)"), "");
    ASSERT_EQ(run("qvk.bdd.flex.append_particle(F, 0, 0, 0, 0, 0, 0, 0, 0, 1)"), "");
    EXPECT_EQ(f->particles.phase[2], 0x7F000000);
    EXPECT_EQ(values("qvk.bdd.flex.append_spring(F, 0, 1, 0.5, 2)"), "true");
    EXPECT_EQ(values("qvk.bdd.flex.append_triangle(F, 0, 1, 2, 0, 0, 1)"), "true");
    EXPECT_EQ(f->springs.count, 1);
    EXPECT_EQ(f->triangles.count, 1);
    EXPECT_EQ(f->triangles.requested, 0);

    // The module reference counts as an argument, so F with three numbers is reported as 4.
    const struct {
        const char* code;
        const char* want;
    } rows[] = {
        {"qvk.bdd.flex.set_default(true, false)", "2 arguments instead of 3 or 4."},
        {"qvk.bdd.flex.append_particle(F, 1, 2, 3)", "4 arguments instead of 10 or 13 or 14."},
        {"qvk.bdd.flex.create_begin(V)", "at position 1 object is not from class bdd_flex but of class bdd_voxel"},
        {"qvk.bdd.flex.get_rigid_nb(F, 1)", "not the right arguments number : 2 instead of 1."},
    };
    for (const auto& r : rows)
        EXPECT_TRUE(has(run(r.code), r.want)) << r.code;
    // Reading a rigid body that does not exist, even with a negative index, gives zeros and no
    // error. The rotation is then four zeros, which is not an identity rotation, so a script
    // should check get_rigid_nb first.
    EXPECT_EQ(values("qvk.bdd.flex.get_rigid_position(F, -1)"), "0,0,0");
    EXPECT_EQ(values("qvk.bdd.flex.get_rigid_position(F, 0)"), "0,0,0");
    EXPECT_EQ(values("qvk.bdd.flex.get_rigid_rotation(F, 0)"), "0,0,0,0");
    EXPECT_EQ(values("qvk.bdd.flex.get_rigid_nb(F)"), "0");

    // Capacity 3: five appends store three and the build refuses the scene.
    f->particle_nb_max = 3;
    // Changing the maximum alone has no effect on the storage. The new capacity is applied by the
    // next update() once a rebuild is requested.
    f->rebuild_request = true;
    f->update();
    ASSERT_EQ(f->particles.capacity, 3);
    ASSERT_EQ(run("qvk.bdd.flex.create_begin(F) for i = 1, 5 do "
                  "qvk.bdd.flex.append_particle(F, i, 0, 0, 0, 0, 0, 0, 0, 1) end"),
              "");
    EXPECT_EQ(number("return qvk.bdd.flex.get_particle_nb(F)"), 3);
    // Appends beyond the capacity are dropped but still counted, and this count lets the build
    // report that 5 were needed where 3 fit.
    EXPECT_EQ(f->particles.requested, 5);
    f->init_mode = c_bdd_flex::INIT_LUA;
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.flex.create_end(F)"), "");
        // create_end does not build the scene itself; update() does. The overflow is found before
        // the solver is looked for, hence the check that no solver message appears.
        f->update();
        EXPECT_TRUE(probe.has("particle overflow (needed)   :    5."));
        EXPECT_TRUE(probe.has("particle overflow (capacity) :    3."));
        EXPECT_FALSE(probe.has("no particle solver"));
    }
    EXPECT_FALSE(f->script_scene);
    // A scene that fits is checked, then the missing solver is reported once.
    f->particle_nb_max = 10;
    f->rebuild_request = true;
    f->update();
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.flex.create_begin(F) qvk.bdd.flex.append_particle(F, 0, 0, 0, 0, 0, 0, 0, 0, 1) "
                      "qvk.bdd.flex.append_particle(F, 3, 4, 0, 0, 0, 0, 0, 0, 1) "
                      "qvk.bdd.flex.append_spring(F, 0, 1, 1, 2) qvk.bdd.flex.create_end(F)"),
                  "");
        f->update();
        EXPECT_EQ(probe.count("no particle solver on this system"), 1);
        // Particles (0, 0, 0) and (3, 4, 0) are 5 apart, and the last spring argument, 2, scales
        // that distance to a rest length of 10. Spring ends are particle indices counted from 0.
        EXPECT_FLOAT_EQ(f->springs.rest[0], 10.f);
        ASSERT_EQ(run("qvk.bdd.flex.create_end(F)"), "");
        f->update();
        // The count covers both builds: the second create_end and update() add no further message.
        EXPECT_EQ(probe.count("no particle solver on this system"), 1);
    }
    EXPECT_EQ(f->get_point_nb(), 2);
    delete v;
    delete f;
}

// Positions of the particles stored from index `from`, as "x y z;" texts.
std::string positions(const c_bdd_flex* f, INT32 from = 0)
{
    std::string s;
    char buf[96];
    for (INT32 i = from; i < f->particles.count; ++i) {
        // Four floats are stored per particle, and the fourth is left out of the text. With %g
        // whole values print without decimals, but a negative zero would print as "-0" and fail
        // the comparison. The text also fixes the order in which particles are stored.
        const FLOAT32* p = &f->particles.pos[(size_t)i * 4];
        std::snprintf(buf, sizeof buf, "%g %g %g;", (double)p[0], (double)p[1], (double)p[2]);
        s += buf;
    }
    return s;
}

TEST_F(lua_bdd_families, FlexShapeBuilders)
{
    auto* f = new c_bdd_flex();
    set_ref("F", f);
    ASSERT_EQ(run("qvk.bdd.flex.set_default(true, false, 0, 0)"), "");
    // Leaves the call open after the module and nine zeros, so the first size is argument 11, the
    // position named in the error below.
    const std::string box = "qvk.bdd.flex.append_box(F, 0, 0, 0, 0, 0, 0, 0, 0, 0, ";
    ASSERT_EQ(run(box + "2, 2, 2, 1, 1, false, 1)"), "");
    // Each coordinate is i - n / 2, so a size of 2 gives -1 and 0 and the box is not centred on
    // its origin. The x index changes slowest and z fastest.
    EXPECT_EQ(positions(f), "-1 -1 -1;-1 -1 0;-1 0 -1;-1 0 0;0 -1 -1;0 -1 0;0 0 -1;0 0 0;");
    EXPECT_EQ(f->rigids.count, 0);
    EXPECT_TRUE(has(run(box + "'a', 2, 2, 1, 1, false, 1)"), "at position 11 no number but a"));
    EXPECT_TRUE(has(run(box + "2, 2, 2, 1, 1, false, 1, true, false, 0, 0, 5)"), "table expected"));

    // Ball n 1: nothing; n 2: four cells in order; rigid, one body of four.
    const std::string ball = "qvk.bdd.flex.append_sphere(F, 0, 0, 0, 0, 0, 0, 0, 0, 0, ";
    // create_begin empties the scene, so the eight particles of the box are gone before the ball
    // is built.
    ASSERT_EQ(run("qvk.bdd.flex.create_begin(F)" + std::string(" ") + ball + "1, 1, 1, false, 1)"), "");
    EXPECT_EQ(f->particles.count, 0);
    ASSERT_EQ(run(ball + "2, 1, 1, true, 0.5)"), "");
    // Cells use the same i - n / 2 and are kept up to a distance of n / 2. For n = 2, (-1, 0, 0)
    // is at 1 and stays, while (-1, -1, 0) is at 1.41 and goes. For n = 1 the one cell is at 0.87,
    // beyond 0.5.
    EXPECT_EQ(positions(f), "-1 0 0;0 -1 0;0 0 -1;0 0 0;");
    ASSERT_EQ(f->rigids.count, 1);
    EXPECT_EQ(f->rigids.index_count, 4);
    EXPECT_FLOAT_EQ(f->rigids.stiffness[0], 0.5f);
    ASSERT_EQ(run("qvk.bdd.flex.append_cylinder(F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 1, 1, false, 1)"), "");
    // The disc of size 2 keeps three cells, (-1, 0), (0, -1) and (0, 0), and three layers make 9.
    // They are added to the four of the ball.
    EXPECT_EQ(f->particles.count, 4 + 9);

    // Cloth 3 x 3 of size 3 around the origin, normal z, corners pinned,
    // stretch springs only.
    const std::string cloth = "qvk.bdd.flex.append_cloth_grid(F, 0, 0, 0, 3, 3, 1, ";
    ASSERT_EQ(run("qvk.bdd.flex.create_begin(F) " + cloth + "2, 2, 3, 3, true, 1, 1, false, 1, 1, false, 1, 1)"),
              "");
    EXPECT_EQ(positions(f), "-1.5 -1.5 0;-0.5 -1.5 0;0.5 -1.5 0;-1.5 -0.5 0;-0.5 -0.5 0;0.5 -0.5 0;"
                            "-1.5 0.5 0;-0.5 0.5 0;0.5 0.5 0;");
    // A pinned particle has 0 as its fourth component. Indices 0, 2, 6 and 8 are the corners of
    // the 3 x 3 grid.
    for (INT32 i = 0; i < 9; ++i)
        EXPECT_EQ(f->particles.pos[(size_t)i * 4 + 3], (i == 0 || i == 2 || i == 6 || i == 8) ? 0.f : 1.f) << i;
    // Three rows and three columns with two springs each make 12. The 2 x 2 squares between the
    // points give two triangles each, so 8.
    EXPECT_EQ(f->springs.count, 12);
    EXPECT_EQ(f->triangles.count, 8);
    // Particle 5 is row 1, column 2. Its u is the column divided by the number of columns, 2 / 3,
    // so the last column does not reach 1.
    EXPECT_FLOAT_EQ(f->particles.uv[2 * 5], 2.f / 3);
    // An axis outside 0..2 is refused with a line; a 24-argument cloth keeps its rigid tag.
    {
        print_probe probe;
        EXPECT_EQ(values(cloth + "3, 2, 3, 3, true, 1, 1, false, 1, 1, false, 1, 1)"), "false");
        EXPECT_TRUE(probe.has("axis 3 is not 0, 1 or 2"));
    }
    EXPECT_EQ(f->particles.count, 9);
    ASSERT_EQ(run(cloth + "0, 0, 0, 0, false, 1, 1, false, 1, 1, false, 1, 1, true, false, 0, 9)"), "");
    ASSERT_EQ(run(ball + "2, 1, 1, true, 0.5)"), "");
    // The cloth had size 0 and added nothing but its tag, 9, which the ball then takes over
    // because its call gives no tag.
    EXPECT_EQ(f->rigids.tags.back(), 9);

    // The mask {1, 0, 0, 1} fills columns (0, 0) and (1, 1), also for later boxes;
    // columns beyond its values are filled.
    ASSERT_EQ(run("qvk.bdd.flex.create_begin(F) " + box + "2, 2, 1, 1, 1, false, 1, true, false, 0, 0, {1, 0, 0, 1})"),
              "");
    EXPECT_EQ(positions(f), "-1 -1 -0.5;0 0 -0.5;");
    // create_begin clears the particles but not the mask, so a box without a mask argument is
    // still cut by the previous one.
    ASSERT_EQ(run("qvk.bdd.flex.create_begin(F) " + box + "2, 2, 1, 1, 1, false, 1)"), "");
    EXPECT_EQ(positions(f), "-1 -1 -0.5;0 0 -0.5;");
    ASSERT_EQ(run("qvk.bdd.flex.create_begin(F) " + box + "3, 2, 1, 1, 1, false, 1)"), "");
    // Column (i, j) reads mask value i * 2 + j for a depth of 2. (0, 0) and (1, 1) hit the ones at
    // 0 and 3, while (2, 0) and (2, 1) would need values 4 and 5, which are past the end of the
    // mask, and are filled.
    EXPECT_EQ(positions(f), "-1.5 -1 -0.5;-0.5 0 -0.5;0.5 -1 -0.5;0.5 0 -0.5;");
    delete f;
}

}  // namespace
