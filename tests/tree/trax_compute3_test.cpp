// Three-component traxs that read the system: the conversions and rotations
// of their own examples, the free values, the object in focus, the sources of
// other subsystems read through their operations (addresses passed right,
// absent sources giving (0, 0, 0)), the data-grid store and the point writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bdd/geometry/bdd_gene.h"
#include "bdd/object/bdd_tri.h"
#include "bdd/object/tri_mesh.h"
#include "object/connex.h"
#include "object/obj_value.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "tree/trax_compute3.h"
#include "tree/traxs.h"
#include "tree/tree_plug.h"
#include "tree_fixture.h"

namespace {

class TraxPoints : public tree_test::tree_fixture {
protected:
    void SetUp() override
    {
        tree_fixture::SetUp();
        g_trax_point_sources = {};
        group_ = new c_traxs("Local Traxs", 32);
        trax_ = group_->get(0);
        other_ = group_->get(1);
        ASSERT_NE(trax_, nullptr);
        ASSERT_NE(other_, nullptr);
        trax_->_active = 1;
        trax_->Freq = 0;
        // Target point: other_'s Min, Max, Offset; input point: its draw colour.
        c_connex::connect(other_, row(other_, "Min"), trax_, nullptr);
        c_connex::connect(trax_, nullptr, other_, row(other_, "draw_red"));
    }
    void TearDown() override
    {
        // The sources and the two current pointers are globals that outlive the fixture. They are
        // cleared before the group goes, so that the next test starts without a module, a group or
        // a plugged operation.
        g_trax_point_sources = {};
        c_module::cur = nullptr;
        c_layers::cur = nullptr;
        // The two traxs came from the group's slots, so only the group is deleted here.
        delete group_;
        tree_fixture::TearDown();
    }
    c_param* row(c_obj_ui* obj, C_PCHAR name) { return obj->_params.get_param_by_name(name); }
    // The draw colour rows serve as three plain floats here. The connection made in SetUp starts
    // at draw_red, and the trax takes the two rows after it as y and z.
    void input(const FLOAT32 p[3])
    {
        other_->draw_red = p[0];
        other_->draw_green = p[1];
        other_->draw_blue = p[2];
    }
    // Runs type fn once with the target reset to (9, 9, 9); gives the written point.
    std::vector<FLOAT32> run(INT32 fn)
    {
        trax_->Fn = fn;
        // The 9s make a missing write visible: a type that leaves its target alone fails even
        // where (0, 0, 0) is expected.
        other_->Min = other_->Max = other_->Offset = 9;
        trax_->compute_fn_1d();
        // Only the target connected in SetUp is returned. A test that connects further targets has
        // to check those itself.
        return {other_->Min, other_->Max, other_->Offset};
    }
    c_traxs* group_ = nullptr;
    c_trax* trax_ = nullptr;
    c_trax* other_ = nullptr;
};

// The tolerance of 1e-5 absorbs rounding in values such as 1/3. The text in what names the table
// row, since one test runs many rows through this check.
void expect_point(const std::vector<FLOAT32>& got, const FLOAT32 want[3], const std::string& what)
{
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(got[c], want[c], 1e-5) << what << " component " << c;
}

// One run: the type number, the input point and the point the target must hold afterwards.
struct convert_case {
    INT32 fn;
    FLOAT32 in[3];
    FLOAT32 want[3];
};
const convert_case convert_cases[] = {
    {210, {1, 0, 0}, {0, 1, 1}},          // RGB to HSV: red
    {210, {0, 1, 0}, {1.f / 3, 1, 1}},    // green
    {210, {0, 0, 0.5f}, {2.f / 3, 1, 0.5f}},
    {210, {0.4f, 0.4f, 0.4f}, {0, 0, 0.4f}},  // grey: no hue, no saturation
    {211, {2.f / 3, 1, 1}, {0, 0, 1}},    // HSV to RGB: blue
    {211, {1.25f, 1, 1}, {0.5f, 1, 0}},   // hue wrapped to 0.25: (q, v, p)
};

TEST_F(TraxPoints, ColourConversions)
{
    for (const convert_case& c : convert_cases) {
        input(c.in);
        expect_point(run(c.fn), c.want, "type " + std::to_string(c.fn) + " of " + std::to_string(c.in[0]));
    }
}

TEST_F(TraxPoints, TwoPointsToRotation)
{
    c_connex::connect(trax_, nullptr, other_, row(other_, "Gain"));  // second point: Gain, Bias, Round
    struct rot_case {
        FLOAT32 to[3];
        FLOAT32 want[3];
    };
    // Angles are in whole turns: going from the z axis to the x axis, 90 degrees apart, moves the
    // second component from 0.5 to 0.75. The y axis instead shows up as a quarter turn in the
    // first component.
    const rot_case cases[] = {{{0, 0, 1}, {0, 0.5f, 0}}, {{0, 1, 0}, {0.25f, 0.5f, 0}}, {{1, 0, 0}, {0, 0.75f, 0}}};
    const FLOAT32 origin[3] = {0, 0, 0};
    // The first point stays at the origin, so the direction of each row is simply its second
    // point.
    input(origin);
    for (const rot_case& c : cases) {
        other_->Gain = c.to[0];
        other_->Bias = c.to[1];
        other_->Round = c.to[2];
        expect_point(run(228), c.want, "to " + std::to_string(c.to[0]) + "," + std::to_string(c.to[1]));
    }
}

TEST_F(TraxPoints, FreeValuesOfGroupModuleAndList)
{
    ASSERT_NE(c_modules::main, nullptr);
    ASSERT_NE(c_modules::main->values, nullptr);
    c_module* module = c_modules::main->module_get_always_from_index(0);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(module->values, nullptr);
    // Each slot holds its own index, and those of the module list are 1000 higher. A wrong slot or
    // the wrong owner therefore shows directly in the number read.
    for (INT32 i = 0; i < c_obj_value::VALUE_NB; i++) {
        module->values->values[i] = static_cast<FLOAT32>(i);
        c_modules::main->values->values[i] = static_cast<FLOAT32>(1000 + i);
    }
    // Without a current module or group: the message and (0, 0, 0).
    const FLOAT32 zero[3] = {0, 0, 0};
    // This part has to run before a module is made current below, because it checks what the types
    // do without one.
    c_module::cur = nullptr;
    c_layers::cur = nullptr;
    expect_point(run(198), zero, "3D_VALUE_MODULE without a module");
    expect_point(run(197), zero, "3D_VALUE without a group");
    c_module::cur = module;
    struct value_case {
        INT32 fn, control;
        FLOAT32 want[3];
    };
    // Three slots are read in a row, and each index wraps on its own at 128. Control 127 reads
    // slots 127, 0 and 1, and control 130 starts at 130 - 128 = 2. For the list, control 126 ends
    // with slot 0, which holds 1000.
    const value_case cases[] = {
        {198, 5, {5, 6, 7}},
        {198, 127, {127, 0, 1}},
        {198, 130, {2, 3, 4}},
        {199, 1, {1001, 1002, 1003}},
        {199, 126, {1126, 1127, 1000}},
    };
    for (const value_case& c : cases) {
        trax_->Control_id = c.control;
        expect_point(run(c.fn), c.want, "type " + std::to_string(c.fn) + " control " + std::to_string(c.control));
    }
}

TEST_F(TraxPoints, CellPositionOfTheObjectInFocus)
{
    // The focus is given to the object alone, without a row. The type reads the cell of whatever
    // object has the focus, so no channel or control number is set.
    param_focus_set(other_, nullptr);
    ASSERT_EQ(param_focus_get_obj(), other_);
    other_->_cell.pos[0] = 0.25f;
    other_->_cell.pos[1] = 0.5f;
    other_->_cell.pos[2] = 0.75f;
    const FLOAT32 want[3] = {0.25f, 0.5f, 0.75f};
    expect_point(run(229), want, "3D_CELL_POS");
}

// The members of a 3D object as the program's plug reads them: centre,
// barycentre, box, size, offset centre and scaled size of member
// Control_id of the object of channel Channel; another channel gives
// (0, 0, 0).
TEST_F(TraxPoints, ThreeDObjectMembersOfTheChannel)
{
    tree_plug();  // the program's own sources (the fixture emptied them)
    auto* tri = new c_bdd_tri();
    // The channel is set through its row first, then channel_enter() makes the object findable
    // under it. The source finds the object by this number, not by a pointer.
    tri->_params.get_param_by_name("channel_id")->set_value_num_from_double(9);
    tri->channel_enter();
    // One member is enough: Control_id 1 below stands for _objects[0].
    tri->_objects.resize(1);
    tri_object& r = tri->_objects[0];
    const FLOAT32 centre[3] = {1, 2, 3}, bary[3] = {4, 5, 6}, half[3] = {0.5f, 1, 1.5f}, offset[3] = {0.1f, 0.2f, 0.3f};
    std::copy(centre, centre + 3, r.center);
    std::copy(bary, bary + 3, r.centroid);
    std::copy(half, half + 3, r.half);
    std::copy(offset, offset + 3, r.legend_offset);
    r.legend_scale = 2;
    struct member_case {
        INT32 fn, channel;
        FLOAT32 want[3];
    };
    // With centre (1, 2, 3) and half-size (0.5, 1, 1.5), type 218 gives 1 - 0.5 = 0.5 and type 219
    // gives 1 + 0.5 = 1.5 as first component. Type 222 is twice the half-size times the scale of
    // 2, so 2 * 0.5 * 2 = 2. Channels 10 and 0 have no object and must write zeros, not leave the
    // 9s.
    const member_case cases[] = {
        {216, 9, {1, 2, 3}},       {217, 9, {4, 5, 6}},        {218, 9, {0.5f, 1, 1.5f}},
        {219, 9, {1.5f, 3, 4.5f}}, {220, 9, {1, 2, 3}},        {221, 9, {1.1f, 2.2f, 3.3f}},
        {222, 9, {2, 4, 6}},       {216, 10, {0, 0, 0}},       {222, 0, {0, 0, 0}},
    };
    trax_->Control_id = 1;
    for (const member_case& c : cases) {
        trax_->Channel = c.channel;
        expect_point(run(c.fn), c.want, "type " + std::to_string(c.fn) + " channel " + std::to_string(c.channel));
    }
    // The object must live until the last run, since the source reads it through its channel each
    // time.
    delete tri;
}

// The segment intersection the program plugs is the module's own: the box
// kind of the generic primitive answers, other modules and objects do not.
TEST_F(TraxPoints, SegmentIntersectionIsTheModulesOwn)
{
    tree_plug();  // the program's own sources (the fixture emptied them)
    // The operation is called directly below, without a trax, so it has to be plugged before
    // anything else is checked.
    ASSERT_NE(g_trax_point_sources.intersect, nullptr);
    auto* gene = new c_bdd_gene();
    gene->kind = c_bdd_gene::BOX;
    struct ray_case {
        FLOAT32 a[3], b[3];
    };
    const ray_case rays[] = {{{0, 0, 0}, {1, 0, 0}}, {{0.1f, 0.2f, 0}, {0.1f, 3, 0}}, {{0, 0, 0}, {-1, -1, -2}}};
    for (const ray_case& c : rays) {
        // The two results start from different values, so they cannot agree merely because neither
        // call wrote anything.
        FLOAT32 own[3] = {7, 7, 7}, got[3] = {8, 8, 8};
        ASSERT_TRUE(gene->intersect_ray(c.a, c.b, own));
        EXPECT_TRUE(g_trax_point_sources.intersect(gene, c.a, c.b, got));
        expect_point({got[0], got[1], got[2]}, own, "ray towards " + std::to_string(c.b[0]));
    }
    // Same object, other kind: the answer depends on the kind at the time of the call. Only the
    // return value is checked, as out has no meaning after a false.
    gene->kind = c_bdd_gene::CUBE;
    FLOAT32 out[3];
    EXPECT_FALSE(g_trax_point_sources.intersect(gene, rays[0].a, rays[0].b, out)) << "no intersection of its own";
    EXPECT_FALSE(g_trax_point_sources.intersect(group_, rays[0].a, rays[0].b, out)) << "not a module";
    delete gene;
}

// Stand-ins for the operations of the later subsystems: each answers with
// the address it was given, so that a row shows what the trax asked.
struct asked_rec {
    INT32 a = 0, b = 0, c = 0;
    double s = 0;
    FLOAT32 p[3] = {0, 0, 0};
    bool clamp = false;
};
asked_rec asked;

void answer(FLOAT32 out[3], FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Replaces the operations in the global table; the fixture's TearDown empties it again. Where two
// operations take the same address, their answers differ in sign or in a constant, so that a trax
// calling the wrong one fails.
void plug_stand_ins()
{
    trax_point_sources& s = g_trax_point_sources;
    // The address becomes decimal digits: grid 1, row 4, column 2 reads 142. For column 7 a number
    // is stored although the call returns false, so the test also shows that the trax goes by the
    // return value and not by what was left in out.
    s.grid_get_number = [](INT32 g, INT32 r, INT32 col, double* out) {
        *out = g * 100 + r * 10 + col;
        return col != 7;  // column 7 is a text cell
    };
    // The column counts from 1 and picks the component of asked.p. Only columns 1 to 3 fit, so a
    // test that stores through this must start at column 1.
    s.grid_set_number = [](INT32 g, INT32 r, INT32 col, double value) {
        asked.a = g;
        asked.b = r;
        asked.p[col - 1] = static_cast<FLOAT32>(value);
    };
    // The third number is a constant 1 here, while the variant below gives back the position it
    // was asked for.
    s.curve_key_value = [](INT32 e, INT32 k, FLOAT32 out[3]) {
        answer(out, static_cast<FLOAT32>(e), static_cast<FLOAT32>(k), 1);
        return true;
    };
    s.curve_key_value_at = [](INT32 e, INT32 k, double p, FLOAT32 out[3]) {
        answer(out, static_cast<FLOAT32>(e), static_cast<FLOAT32>(k), static_cast<FLOAT32>(p));
        return true;
    };
    s.mocap_point_s = [](INT32 ch, INT32 e, double p, FLOAT32 out[3]) {
        answer(out, static_cast<FLOAT32>(ch), static_cast<FLOAT32>(e), static_cast<FLOAT32>(p));
        return true;
    };
    // The negated channel tells this answer from that of mocap_point_s, which takes the same
    // arguments.
    s.mocap_value2_s = [](INT32 ch, INT32 e, double p, FLOAT32 out[3]) {
        answer(out, static_cast<FLOAT32>(-ch), static_cast<FLOAT32>(e), static_cast<FLOAT32>(p));
        return true;
    };
    // Adds the address to the input instead of replacing it, so one row proves both: 0.5 + 6 = 6.5
    // and 0.25 + 2 = 2.25, with z passed through.
    s.mocap_to_world = [](INT32 ch, INT32 e, const FLOAT32 in[3], FLOAT32 out[3]) {
        answer(out, in[0] + static_cast<FLOAT32>(ch), in[1] + static_cast<FLOAT32>(e), in[2]);
        return true;
    };
    // The last component repeats which part was asked for: 0 for the position, 1 to 3 for the
    // axes, 4 for the scale. A node above 4 is refused, which the trax must turn into zeros.
    s.mocap_node = [](INT32 ch, INT32 n, INT32 what, FLOAT32 out[3]) {
        if (n > 4)
            return false;  // outside the node count
        answer(out, static_cast<FLOAT32>(ch), static_cast<FLOAT32>(n), static_cast<FLOAT32>(what));
        return true;
    };
    s.mocap_point_cur = [](INT32 ch, INT32 e, FLOAT32 out[3]) {
        answer(out, static_cast<FLOAT32>(ch), static_cast<FLOAT32>(e), 7);
        return true;
    };
    s.mocap_set_point = [](INT32 ch, INT32 e, const FLOAT32 in[3]) {
        asked.a = ch;
        asked.b = e;
        answer(asked.p, in[0], in[1], in[2]);
    };
    // The texture position comes back in the point, but the clamp flag has no room there and goes
    // into the record.
    s.image_color = [](INT32 i, FLOAT32 u, FLOAT32 v, bool clamp, FLOAT32 out[3]) {
        answer(out, static_cast<FLOAT32>(i), u, v);
        asked.clamp = clamp;
        return true;
    };
    s.video_color = [](INT32 i, FLOAT32 u, FLOAT32 v, bool clamp, FLOAT32 out[3]) {
        answer(out, static_cast<FLOAT32>(-i), u, v);
        asked.clamp = clamp;
        return true;
    };
    // Returns raw members only, so the sums and products of types 218 to 222 are the trax's own
    // work. The scale differs per axis to catch one factor used for all three: 2 * (0.5, 1, 2) *
    // (2, 3, 4) = (2, 6, 16).
    s.tri_member = [](INT32 m, INT32 member, INT32 what, FLOAT32 out[3]) {
        // centre (1, 2, 3), barycentre (m, member, 0), half-size (0.5, 1, 2),
        // offset (10, 20, 30), scale (2, 3, 4)
        const FLOAT32 rows[5][3] = {{1, 2, 3}, {static_cast<FLOAT32>(m), static_cast<FLOAT32>(member), 0},
                                    {0.5f, 1, 2}, {10, 20, 30}, {2, 3, 4}};
        answer(out, rows[what][0], rows[what][1], rows[what][2]);
        return true;
    };
    s.multiple_point = [](INT32 what, FLOAT32 out[3]) {
        answer(out, static_cast<FLOAT32>(what), 4, 5);
        return true;
    };
    s.dot_pos = [](INT32 slot, bool averaged, FLOAT32 out[3]) {
        answer(out, static_cast<FLOAT32>(slot), averaged ? 1.f : 0.f, 3);
        return true;
    };
}

struct source_case {
    INT32 fn;
    INT32 channel, control, control_bis;
    double freq, phase;
    FLOAT32 want[3];
    C_PCHAR what;
};
// The first row traces as grid (10 - 1) mod 8 = 1 and row 4, with three columns from
// Control_id_bis = 2, so 100 + 40 + 2 = 142 and onwards. In the second, column 7 refuses and reads
// 0 while its neighbours 26 and 28 still come through. Image and dot numbers are passed as
// Control_id - 1, the others unshifted.
const source_case source_cases[] = {
    {193, 10, 4, 2, 0, 0, {142, 143, 144}, "grid (10 - 1) mod 8, row 4, columns 2 to 4"},
    {193, 1, 2, 6, 0, 0, {26, 0, 28}, "a text cell reads 0"},
    {195, 3, 5, 1, 0, 0, {3, 5, 1}, "curve editor 3, key 5, current position"},
    {196, 3, 5, 1, 0, 0.25, {3, 5, 0.25f}, "curve editor at the phase"},
    {200, 6, 2, 1, 0, 0.5, {6, 2, 0.5f}, "path position at the phase"},
    {202, 6, 2, 1, 0, 0.5, {-6, 2, 0.5f}, "path scale at the phase"},
    {201, 6, 2, 1, 0, 0, {6.5f, 2.25f, 0.125f}, "input point carried to the world"},
    {203, 2, 3, 1, 0, 0, {2, 3, 0}, "mocap node position"},
    {204, 2, 3, 1, 0, 0, {2, 3, 1}, "x axis"},
    {205, 2, 3, 1, 0, 0, {2, 3, 2}, "y axis"},
    {206, 2, 3, 1, 0, 0, {2, 3, 3}, "z axis"},
    {208, 2, 3, 1, 0, 0, {2, 3, 4}, "scale"},
    {203, 2, 9, 1, 0, 0, {0, 0, 0}, "node outside the node count"},
    {207, 2, 3, 1, 0, 0, {2, 3, 7}, "value at the current time"},
    {212, 1, 4, 1, 0.25, 0.75, {3, 0.25f, 0.75f}, "image Control_id - 1 at (Freq, Phase)"},
    {213, 1, 1, 1, 0.25, 0.75, {0, 0.25f, 0.75f}, "clamped"},
    {214, 5, 1, 1, 0.25, 0.75, {-5, 0.25f, 0.75f}, "video image Channel"},
    {216, 7, 2, 1, 0, 0, {1, 2, 3}, "member centre"},
    {217, 7, 2, 1, 0, 0, {7, 2, 0}, "member barycentre"},
    {218, 7, 2, 1, 0, 0, {0.5f, 1, 1}, "centre minus half-size"},
    {219, 7, 2, 1, 0, 0, {1.5f, 3, 5}, "centre plus half-size"},
    {220, 7, 2, 1, 0, 0, {1, 2, 4}, "twice the half-size"},
    {221, 7, 2, 1, 0, 0, {11, 22, 33}, "centre plus offset"},
    {222, 7, 2, 1, 0, 0, {2, 6, 16}, "twice the half-size times the scale"},
    {223, 1, 1, 1, 0, 0, {0, 4, 5}, "multiple position"},
    {224, 1, 1, 1, 0, 0, {1, 4, 5}, "multiple size"},
    {225, 1, 3, 1, 0, 0, {2, 1, 3}, "averaged dot slot Control_id - 1"},
    {226, 1, 3, 1, 0, 0, {2, 0, 3}, "raw dot"},
};

TEST_F(TraxPoints, SourcesOfOtherSubsystemsAreReadAtTheirAddresses)
{
    plug_stand_ins();
    const FLOAT32 in[3] = {0.5f, 0.25f, 0.125f};
    input(in);
    trax_->Min = 0;
    trax_->Max = 1;
    trax_->Freq = 0;
    for (const source_case& c : source_cases) {
        trax_->Channel = c.channel;
        trax_->Control_id = c.control;
        trax_->Control_id_bis = c.control_bis;
        trax_->Freq = c.freq;
        trax_->Phase = c.phase;
        asked = {};
        expect_point(run(c.fn), c.want, std::string("type ") + std::to_string(c.fn) + ": " + c.what);
        if (c.fn == 212 || c.fn == 213 || c.fn == 214) {
            EXPECT_EQ(asked.clamp, c.fn == 213) << c.what;
        }
    }
}

TEST_F(TraxPoints, AbsentSourcesGiveZero)
{
    const FLOAT32 in[3] = {0.5f, 0.25f, 0.125f};
    input(in);
    const FLOAT32 zero[3] = {0, 0, 0};
    // A name that matches nothing, so a search by name finds no object either.
    trax_->Name = "nothing_has_this_name";
    // The input point is not zero, so a type that merely passes its input on would fail here as
    // well.
    for (INT32 fn : {193, 195, 196, 200, 201, 202, 203, 204, 205, 206, 207, 208, 212, 213, 214, 215, 216, 217, 218,
                     219, 220, 221, 222, 223, 224, 225, 226, 227}) {
        trax_->Channel = 1;
        trax_->Control_id = 2;
        expect_point(run(fn), zero, "type " + std::to_string(fn));
    }
    // 3D_MOCAP_FEED without a motion-capture module still passes its input.
    expect_point(run(209), in, "3D_MOCAP_FEED");
}

TEST_F(TraxPoints, ControlSetStoresTheFinalPointAndFeedWritesTheInput)
{
    plug_stand_ins();
    const FLOAT32 in[3] = {0.5f, 0.25f, 0.125f};
    input(in);
    // Channel 11 means grid (11 - 1) mod 8 = 2, the value checked in asked.a below.
    trax_->Channel = 11;
    trax_->Control_id = 6;
    trax_->Control_id_bis = 1;
    trax_->Min = 1;
    trax_->Max = 3;  // the stored point is the scaled one
    asked = {};
    // Each component is Min + value * (Max - Min): 1 + 0.5 * 2 = 2, 1 + 0.25 * 2 = 1.5 and 1 +
    // 0.125 * 2 = 1.25. The target and the grid must both get this scaled point.
    const FLOAT32 scaled[3] = {2, 1.5f, 1.25f};
    expect_point(run(194), scaled, "3D_CONTROL_SET");
    EXPECT_EQ(asked.a, 2);
    EXPECT_EQ(asked.b, 6);
    for (int c = 0; c < 3; c++)
        EXPECT_FLOAT_EQ(asked.p[c], scaled[c]) << "stored column " << c + 1;
    // Back to the neutral range, so that the feed is compared with the unscaled input.
    trax_->Min = 0;
    trax_->Max = 1;
    asked = {};
    trax_->Channel = 4;
    trax_->Control_id = 9;
    expect_point(run(209), in, "3D_MOCAP_FEED");
    EXPECT_EQ(asked.a, 4);
    EXPECT_EQ(asked.b, 9);
    for (int c = 0; c < 3; c++)
        EXPECT_FLOAT_EQ(asked.p[c], in[c]) << "fed component " << c;
}

TEST_F(TraxPoints, PointWritesSkipNonFloatRowsAndGoIntoLockedOnes)
{
    // Channel, Control_id, Name: integers and a text, not written;
    // out_fn_value .. out_1: locked Fp32 outputs, written directly (no
    // locked check, no clamp).
    c_connex::connect(other_, row(other_, "Channel"), trax_, nullptr);
    // Together with Min from SetUp the trax now has three targets, and a single run writes all of
    // them.
    c_connex::connect(other_, row(other_, "out_fn_value"), trax_, nullptr);
    const FLOAT32 in[3] = {0.5f, 0.25f, 0.125f};
    input(in);
    other_->Channel = 3;
    other_->Control_id = 4;
    other_->out_fn_value = 8;
    other_->out_0 = 8;
    other_->out_1 = 8;
    expect_point(run(187), in, "3D_COPY on Min, Max, Offset");
    EXPECT_EQ(other_->Channel, 3);
    EXPECT_EQ(other_->Control_id, 4);
    // Exact comparison is fine here: 0.5, 0.25 and 0.125 are exact in binary, and the copy does no
    // arithmetic that rounds.
    EXPECT_EQ(other_->out_fn_value, in[0]);
    EXPECT_EQ(other_->out_0, in[1]);
    EXPECT_EQ(other_->out_1, in[2]);
}

}  // namespace
