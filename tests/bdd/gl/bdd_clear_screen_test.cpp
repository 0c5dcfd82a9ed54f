// The clear-screen module without GL: its factory, its 18 parameter rows and
// the values a new object starts with, the colour table, the update's trail
// alpha, colour-clear flag and clear colour, and the operations on the
// global object that the actions and menus use.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "bdd/bdd.h"
#include "bdd/gl/bdd_clear_screen.h"
#include "gol/fbo/fbo_module.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// Each test starts and stops its own object model. TearDown deletes the global object, if a test
// left one, while the model is still up, and clears the factory hook in c_fbo so that plugging it
// in one test does not change the frame buffer objects of the next.
class ClearScreen : public ::testing::Test {
protected:
    void SetUp() override { object_model_start(); }
    void TearDown() override
    {
        delete c_bdd_clear_screen::global;
        c_fbo::clear_screen_factory = nullptr;
        object_model_stop();
    }
};

TEST_F(ClearScreen, FactoryQuintuple)
{
    c_factory_base* f = c_bdd_clear_screen::get_factory();
    EXPECT_STREQ(f->class_name.c_str(), "bdd_clear_screen");
    EXPECT_STREQ(f->label.c_str(), "Clear screen");
    EXPECT_STREQ(f->short_name.c_str(), "bdd_clear_screen");
    EXPECT_STREQ(f->get_property("sub_menu"), "Render");
    // The parent is the general module class, although the parameter table has none of its rows.
    EXPECT_EQ(f->super, c_bdd::get_factory());
    EXPECT_EQ(c_factory_base::get_factory_by_name("bdd_clear_screen"), f);
    c_bdd_clear_screen m;
    EXPECT_STREQ(m.get_file_ext(), "bdd_clear_screen");
    EXPECT_EQ(m._factory, f);
}

// What one parameter row must look like. The def value is checked twice, against the stored
// default and against the initial value.
struct row_case {
    const char* name;
    UINT32 type;
    bool locked;
    float def, min, max;
};

constexpr float UNB = FLT_MAX;
// The order is part of the check: entry i is compared with parameter i, and other tests here fetch
// rows 0, 1, 4, 12 and 17 by number. The upper bound of stencil_value is 2147483520 because that
// is the largest float below 2^31; the largest INT32 itself would round up to 2^31.
const row_case rows[] = {
    {"name_symbo", param_type::Reference, false, 0, 0, 0},
    {"active", param_type::Bool, false, 1, 0, 1},
    {"viewport_only", param_type::Bool, false, 0, 0, 1},
    {"color", param_type::Bool, false, 1, 0, 1},
    {"color_index", param_type::Symbolic, false, 1, 0, 11},
    {"color_red", param_type::Fp32, false, 0, -UNB, UNB},
    {"color_green", param_type::Fp32, false, 0, -UNB, UNB},
    {"color_blue", param_type::Fp32, false, 0, -UNB, UNB},
    {"color_grey", param_type::Fp32, false, 0, -UNB, UNB},
    {"color_alpha", param_type::Fp32, false, 1, -UNB, UNB},
    {"trail_time", param_type::Fp32, false, 1, 0, UNB},
    {"trail_fps", param_type::Fp32, false, 30, 0, UNB},
    {"trail_alpha", param_type::Fp32, true, 0, -UNB, UNB},
    {"depth", param_type::Bool, false, 1, 0, 1},
    {"depth_value", param_type::Fp32, false, 1, 0, 1},
    {"stencil", param_type::Bool, false, 0, 0, 1},
    {"stencil_value", param_type::Int32, false, 0, -2147483648.0f, 2147483520.0f},
    {"accum", param_type::Bool, false, 0, 0, 1},
};
// The loop below indexes this table up to 17, so a row added or dropped must stop the build.
static_assert(sizeof(rows) / sizeof(rows[0]) == 18);

TEST_F(ClearScreen, ParameterTableRows)
{
    c_bdd_clear_screen m;
    ASSERT_EQ(m._params.nb, c_bdd_clear_screen::PARAM_NB);
    ASSERT_EQ(m._params.nb, 18);
    for (INT32 i = 0; i < 18; i++) {
        const row_case& r = rows[i];
        const c_param* p = m._params.get_param(i);
        // Names the row in a failure message, since the checks below are the same for all 18.
        SCOPED_TRACE(std::string("row ") + std::to_string(i) + " " + r.name);
        EXPECT_STREQ(p->get_name(), r.name);
        EXPECT_EQ(p->get_type(), r.type);
        EXPECT_EQ(p->is_locked(), r.locked);
        // The checks that follow read through data, so the test has to stop here if it is null.
        ASSERT_NE(p->data, nullptr);
        EXPECT_EQ(p->data->def, r.def);
        EXPECT_EQ(p->data->ina, r.def);
        EXPECT_EQ(p->data->min, r.min);
        EXPECT_EQ(p->data->max, r.max);
        EXPECT_NE(p->value, nullptr);
    }
    // No module-base rows.
    EXPECT_EQ(m._params.get_param_by_name("\"use_model\""), nullptr);
    EXPECT_EQ(m._params.get_param_by_name("\"use_multiple\""), nullptr);
    // The twelve options of color_index.
    const char* const* names = m._params.get_param(4)->data->get_names();
    ASSERT_NE(names, nullptr);
    const char* expected[] = {"CUSTOM", "BLACK", "Grey25", "Grey50", "Grey75", "WHITE",
                              "RED",    "GREEN", "BLUE",   "CYAN",   "YELLOW", "MAGENTA"};
    for (INT32 i = 0; i < 12; i++) {
        EXPECT_STREQ(names[i], expected[i]) << i;
        EXPECT_STREQ(c_bdd_clear_screen::color_name(i), expected[i]) << i;
    }
    // The list of names ends with a null pointer after its twelfth entry, while color_name checks
    // its index and returns null on either side of 0 .. 11.
    EXPECT_EQ(names[12], nullptr);
    EXPECT_EQ(c_bdd_clear_screen::color_name(12), nullptr);
    EXPECT_EQ(c_bdd_clear_screen::color_name(-1), nullptr);
    // The rows name the object's own fields: the header its name, active its
    // active flag.
    EXPECT_EQ(m._params.get_param(0)->value, &m._name_symbo);
    EXPECT_EQ(m._params.get_param(1)->value, &m._active);
    EXPECT_EQ(m._params.get_param(12)->value, &m.trail_alpha);
    EXPECT_EQ(m._params.get_param(17)->value, &m.accum);
}

TEST_F(ClearScreen, NewObjectStartsWithTheDefaults)
{
    c_bdd_clear_screen m;
    EXPECT_TRUE(m._active);
    EXPECT_FALSE(m.viewport_only);
    EXPECT_TRUE(m.color);
    EXPECT_EQ(m.color_index, 1);
    EXPECT_EQ(m.color_red, 0);
    EXPECT_EQ(m.color_green, 0);
    EXPECT_EQ(m.color_blue, 0);
    EXPECT_EQ(m.color_grey, 0);
    EXPECT_EQ(m.color_alpha, 1);
    EXPECT_EQ(m.trail_time, 1);
    EXPECT_EQ(m.trail_fps, 30);
    // Locked: what the constructor put, until the first update.
    EXPECT_EQ(m.trail_alpha, -1);
    EXPECT_TRUE(m.depth);
    EXPECT_EQ(m.depth_value, 1);
    EXPECT_FALSE(m.stencil);
    EXPECT_EQ(m.stencil_value, 0);
    EXPECT_FALSE(m.accum);
    // The defaults clear to opaque black.
    m.update();
    // Index 1 is BLACK and color_alpha starts at 1, which gives 0, 0, 0, 1.
    const float want[4] = {0, 0, 0, 1};
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(m.clear_rgba[k], want[k]) << k;
    EXPECT_TRUE(m.clear_color_now);
}

TEST_F(ClearScreen, ColourTable)
{
    // Entry 0 only keeps the indices in step, since CUSTOM has no fixed colour and the loop starts
    // at 1. The components are exact in binary, so they can be compared without a tolerance.
    const float table[12][3] = {{0, 0, 0},       {0, 0, 0}, {0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f},
                                {0.75f, 0.75f, 0.75f}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0},
                                {0, 0, 1},       {0, 1, 1}, {1, 1, 0},             {1, 0, 1}};
    c_bdd_clear_screen m;
    m.color_alpha = 0.5f;
    // Custom components that a table entry must not use.
    m.color_red = 0.3f, m.color_green = 0.6f, m.color_blue = 0.9f, m.color_grey = 2;
    for (INT32 i = 1; i < 12; i++) {
        m.color_index = i;
        m.update();
        // -1 is no component in the table, so a colour that color_of failed to write would show
        // up.
        float rgb[3] = {-1, -1, -1};
        EXPECT_TRUE(c_bdd_clear_screen::color_of(i, rgb));
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(m.clear_rgba[k], table[i][k]) << "index " << i << " component " << k;
            EXPECT_EQ(rgb[k], table[i][k]) << "index " << i << " component " << k;
        }
        // The table gives only red, green and blue; alpha comes from color_alpha whatever the
        // index.
        EXPECT_EQ(m.clear_rgba[3], 0.5f) << i;
    }
    float rgb[3];
    // CUSTOM is refused just like an index past the end, so a caller has to work out the custom
    // colour itself.
    EXPECT_FALSE(c_bdd_clear_screen::color_of(0, rgb));
    EXPECT_FALSE(c_bdd_clear_screen::color_of(12, rgb));
}

// One set of inputs to update and the three results expected from it: the trail's alpha, whether
// colour is cleared this frame, and the colour. The alpha of the clear colour is the same in all
// cases and is checked apart.
struct update_case {
    const char* what;
    float fps, time;
    bool color;
    INT32 index;
    float red, green, blue, grey;
    double want_alpha;
    bool want_now;
    float want_rgb[3];
};

// The trail halves in rate times time frames, so the alpha of one frame is 1 - 2^(-1 / (fps *
// time)). The defaults give 30 * 1 = 30 frames and about 0.0228.
const double DEFAULT_ALPHA = 1.0 - std::pow(2.0, -1.0 / 30.0);

// Colour is cleared when its switch is on or when the trail's alpha reaches 1. A rate or time of 0
// would divide by zero, and 30 * -2 = -60 frames would give an alpha below 0, so those cases
// expect 1. A rate of 0.001 gives 2^-1000, too small to change 1. Two times two is 4 frames and an
// alpha of about 0.159. CUSTOM multiplies each component by grey: 1, 0.5, 0.25 at grey 0.5 become
// 0.5, 0.25, 0.125.
const update_case update_cases[] = {
    {"defaults", 30, 1, true, 1, 0, 0, 0, 0, DEFAULT_ALPHA, true, {0, 0, 0}},
    {"colour off: the trail", 30, 1, false, 1, 0, 0, 0, 0, DEFAULT_ALPHA, false, {0, 0, 0}},
    {"colour off, trail time 0: cleared", 30, 0, false, 1, 0, 0, 0, 0, 1, true, {0, 0, 0}},
    {"colour off, rate 0: cleared", 0, 1, false, 1, 0, 0, 0, 0, 1, true, {0, 0, 0}},
    {"colour off, negative time: cleared", 30, -2, false, 1, 0, 0, 0, 0, 1, true, {0, 0, 0}},
    {"half-life of 4 frames", 2, 2, false, 3, 0, 0, 0, 0, 1.0 - std::pow(2.0, -0.25), false, {0.5f, 0.5f, 0.5f}},
    {"a tiny trail: alpha reaches 1", 0.001f, 1, false, 6, 0, 0, 0, 0, 1, true, {1, 0, 0}},
    {"CUSTOM, grey 0: black", 30, 1, true, 0, 1, 1, 1, 0, DEFAULT_ALPHA, true, {0, 0, 0}},
    {"CUSTOM, grey 0.5", 30, 1, true, 0, 1, 0.5f, 0.25f, 0.5f, DEFAULT_ALPHA, true, {0.5f, 0.25f, 0.125f}},
};

TEST_F(ClearScreen, UpdateComputesTrailAlphaFlagAndColour)
{
    for (const update_case& c : update_cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so that no result is left over from the case before.
        c_bdd_clear_screen m;
        m.trail_fps = c.fps;
        m.trail_time = c.time;
        m.color = c.color;
        m.color_index = c.index;
        m.color_red = c.red;
        m.color_green = c.green;
        m.color_blue = c.blue;
        m.color_grey = c.grey;
        // Unlike the default of 1, so the last check shows that the field is passed on, and that
        // grey does not scale it.
        m.color_alpha = 0.75f;
        m.update();
        EXPECT_NEAR(m.trail_alpha, c.want_alpha, 1e-6);
        EXPECT_EQ(m.clear_color_now, c.want_now);
        for (int k = 0; k < 3; k++)
            EXPECT_FLOAT_EQ(m.clear_rgba[k], c.want_rgb[k]) << k;
        EXPECT_EQ(m.clear_rgba[3], 0.75f);
    }
}

TEST_F(ClearScreen, DefaultTrailHalvesInThirtyFrames)
{
    c_bdd_clear_screen m;
    m.update();
    // One frame leaves 1 - alpha of the old picture, about 0.977, and thirty of them multiplied
    // together leave half.
    EXPECT_NEAR(std::pow(1.0 - m.trail_alpha, 30.0), 0.5, 1e-5);
    EXPECT_NEAR(m.trail_alpha, 0.0228, 1e-4);
}

TEST_F(ClearScreen, InactiveObjectComputesNothing)
{
    c_bdd_clear_screen m;
    // An inactive object's update changes nothing. With colour off and the default trail the flag
    // would turn false, and index 5 is WHITE, so red would become 1; the checks find the starting
    // values instead.
    m._active = 0;
    m.color = false;
    m.color_index = 5;
    m.update();
    EXPECT_EQ(m.trail_alpha, -1);
    EXPECT_TRUE(m.clear_color_now);
    EXPECT_EQ(m.clear_rgba[0], 0);
}

TEST_F(ClearScreen, TrailVerticesFillTheUnitBySixteenBox)
{
    const FLOAT32* v = c_bdd_clear_screen::trail_vertices();
    ASSERT_NE(v, nullptr);
    // 17 pairs of points, two floats to a point, make 68 floats. Pair k is (0, k) then (1, k), and
    // the last read, at k = 16, is float 67.
    EXPECT_EQ(c_bdd_clear_screen::TRAIL_VERTEX_NB, 34);
    for (INT32 k = 0; k <= 16; k++) {
        EXPECT_EQ(v[4 * k + 0], 0) << k;
        EXPECT_EQ(v[4 * k + 1], static_cast<float>(k)) << k;
        EXPECT_EQ(v[4 * k + 2], 1) << k;
        EXPECT_EQ(v[4 * k + 3], static_cast<float>(k)) << k;
    }
    // Built once, shared.
    EXPECT_EQ(c_bdd_clear_screen::trail_vertices(), v);
}

TEST_F(ClearScreen, GlobalObjectOperations)
{
    // Without a global object nothing happens.
    EXPECT_FALSE(clear_screen_flip_color());
    EXPECT_FALSE(clear_screen_flip_depth());
    clear_screen_set_color_index(3);
    clear_screen_step_color_index(true);
    EXPECT_FALSE(clear_screen_global_color_now());

    c_bdd_clear_screen* g = c_bdd_clear_screen::create_global();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(c_bdd_clear_screen::create_global(), g) << "made once";
    // A flip returns the new state, not the old one. Colour starts on, so the first flip gives
    // false and the second true.
    EXPECT_FALSE(clear_screen_flip_color());
    EXPECT_FALSE(g->color);
    EXPECT_TRUE(clear_screen_flip_color());
    clear_screen_set_color(false);
    EXPECT_FALSE(g->color);
    EXPECT_FALSE(clear_screen_flip_depth());
    EXPECT_FALSE(g->depth);
    clear_screen_set_depth(true);
    EXPECT_TRUE(g->depth);

    struct step_case {
        INT32 from;
        bool forward;
        INT32 want;
    };
    // Stepping goes round the twelve indices: 11 forward gives 0, and 0 backward gives 11.
    const step_case steps[] = {{1, true, 2}, {11, true, 0}, {0, false, 11}, {5, false, 4}};
    for (const step_case& s : steps) {
        clear_screen_set_color_index(s.from);
        clear_screen_step_color_index(s.forward);
        EXPECT_EQ(g->color_index, s.want) << s.from << (s.forward ? " forward" : " backward");
    }
    // Setting, unlike stepping, does not go round: 42 stops at 11 and -3 at 0.
    clear_screen_set_color_index(42);
    EXPECT_EQ(g->color_index, 11);
    clear_screen_set_color_index(-3);
    EXPECT_EQ(g->color_index, 0);

    // The frame's hooks reach it.
    g->color = false;
    clear_screen_global_update();
    EXPECT_FALSE(clear_screen_global_color_now());
    g->color = true;
    clear_screen_global_update();
    EXPECT_TRUE(clear_screen_global_color_now());

    // The destructor clears the global pointer, so TearDown then deletes null and not the same
    // object a second time.
    delete g;
    EXPECT_EQ(c_bdd_clear_screen::global, nullptr);
}

TEST_F(ClearScreen, StepFindsTheParameterByNameWithoutCase)
{
    c_bdd_clear_screen* g = c_bdd_clear_screen::create_global();
    ASSERT_NE(g, nullptr);
    // Renamed in another case: still found.
    c_param* p = g->_params.get_param(4);
    p->set_name("COLOR_Index");
    g->color_index = 2;
    // The step looks the parameter up by name, so 2 becomes 3 only if the search ignores case.
    clear_screen_step_color_index(true);
    EXPECT_EQ(g->color_index, 3);
    // Without a parameter of that name nothing changes.
    p->set_name("colour");
    clear_screen_step_color_index(true);
    EXPECT_EQ(g->color_index, 3);
    p->set_name("color_index");
}

TEST_F(ClearScreen, EveryFrameBufferObjectGetsAClearScreenChild)
{
    // The plug has to come first, because the frame buffer object makes its child in its
    // constructor, from the factory it finds then.
    clear_screen_plug();
    c_fbo* f = new c_fbo();
    ASSERT_NE(f->clear_screen, nullptr);
    EXPECT_EQ(f->clear_screen->_factory, c_bdd_clear_screen::get_factory());
    // The child's root is the frame buffer object that made it.
    EXPECT_EQ(f->clear_screen->_root, f);
    EXPECT_NE(dynamic_cast<c_bdd_clear_screen*>(f->clear_screen), nullptr);
    // Not the global object.
    EXPECT_EQ(c_bdd_clear_screen::global, nullptr);
    delete f;
}

}  // namespace
