// The point placer: the origin and its empty name, random points in the
// cube and the ball, the names of the kinds, the value window with an
// inverted range that nothing passes, the field kinds' sampling points, the
// script kind without a script, an unknown kind, and the binding of its 22
// rows in an owner's table.
#include <gtest/gtest.h>

#include <string>

#include "bdd/point/placer.h"
#include "bdd/point/point_modules.h"
#include "math/noise.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/params.h"

namespace {

TEST(Placer, OriginAndNames)
{
    struct name_case {
        INT32 type;
        bool sphere;
        INT32 bind;
        const char* want;
    };
    // The type picks the word, sphere adds " Sphere" and a bind above 0 adds its number, so type 2
    // with sphere and bind 3 gives "RED Sphere 3". Type 0 gives an empty name even with sphere and
    // bind set.
    const name_case cases[] = {
        {0, true, 3, ""}, {1, false, 0, "Random"}, {1, true, 0, "Random Sphere"},
        {2, true, 3, "RED Sphere 3"}, {6, false, 12, "GREY 12"}, {15, false, 0, "FIELD_FRACTALSUM_IMPROVED"},
    };
    for (const name_case& c : cases) {
        c_placer p;
        p.type = c.type;
        p.sphere = c.sphere;
        p.bind = c.bind;
        o_str name;
        // Old text in the name shows that get_name replaces it, also when the new name is empty.
        name.set("old");
        p.get_name(name);
        EXPECT_STREQ(name.c_str(), c.want) << c.type;
    }
    c_placer p;
    p.type = PLACER_ORIGIN;
    p.update();
    // The nines can't be mistaken for a result: the check passes only if place_one writes all four
    // components, the last one as 1.
    FLOAT32 out[4] = {9, 9, 9, 9};
    EXPECT_TRUE(p.place_one(1, out));
    EXPECT_EQ(out[0], 0.f);
    EXPECT_EQ(out[1], 0.f);
    EXPECT_EQ(out[2], 0.f);
    EXPECT_EQ(out[3], 1.f);
}

TEST(Placer, RandomPointsStayInTheCubeOrTheBall)
{
    for (bool sphere : {false, true}) {
        c_placer p;
        p.type = PLACER_RANDOM;
        p.sphere = sphere;
        p.update();
        FLOAT32 out[4 * 200];
        ASSERT_TRUE(p.place_points(200, out, 4, nullptr, 0));
        for (INT32 i = 0; i < 200; ++i) {
            const FLOAT32* q = out + 4 * i;
            for (INT32 k = 0; k < 3; ++k) {
                EXPECT_GE(q[k], -0.5f);
                EXPECT_LE(q[k], 0.5f);
            }
            if (sphere) {
                // A ball of radius 0.5, compared by squares: the cube's corner (0.5, 0.5, 0.5)
                // passes the bounds above but gives 0.75 here, over 0.25.
                EXPECT_LE(q[0] * q[0] + q[1] * q[1] + q[2] * q[2], 0.25f);
            }
            EXPECT_EQ(q[3], 1.f);
        }
    }
}

TEST(Placer, InvertedWindowWithProbabilityAcceptsNothing)
{
    c_placer p;
    p.type = PLACER_TURBULENCE;
    p.min = 0.8f;
    p.max = 0.2f;
    p.use_min_max = true;
    p.try_max = 5;
    p.update();
    // update() puts the bounds in order, and only the negative inverse span still tells that the
    // window was inverted.
    EXPECT_EQ(p.value_low, 0.2f);
    EXPECT_EQ(p.value_high, 0.8f);
    EXPECT_LT(p.value_inv_span, 0.f);
    for (bool always : {false, true}) {
        // No point can pass, so the result is try_always itself. The flag changes without a new
        // update(), so place_points has to read it at the call.
        p.try_always = always;
        FLOAT32 out[4 * 8];
        EXPECT_EQ(p.place_points(8, out, 4, nullptr, 0), always) << "try_always " << always;
    }
    // An empty window is refused when min equals max under use_min_max.
    p.min = p.max = 0.5f;
    p.update();
    // A window of zero width has no finite reciprocal; update() stores the largest finite float
    // instead of an infinity.
    EXPECT_EQ(p.value_inv_span, 3.4028234663852886e+38f);
}

TEST(Placer, FieldKindsSampleShiftedPoints)
{
    struct field_case {
        INT32 type;
        FLOAT32 (*noise)(const FLOAT32[3], INT32);
    };
    const field_case cases[] = {{12, &get_turbulence},
                                {13, &get_fractalsum},
                                {14, &get_turbulence_improved},
                                {15, &get_fractalsum_improved}};
    for (const field_case& c : cases) {
        c_placer p;
        p.type = c.type;
        p.harmonique_nb = 1;
        p.update();
        FLOAT32 out[4] = {0.5f, 0.5f, 0.5f, 0};
        ASSERT_TRUE(p.place_one(1, out));
        // Each output component reads the same noise at its own point, so that the components
        // differ: x at (1, 1, 1), y with the first coordinate moved by 123.456, w with all three
        // moved. The comparisons are exact, so the offsets must match the placer's to the last
        // bit.
        const FLOAT32 at_x[3] = {1, 1, 1};
        const FLOAT32 at_y[3] = {1 + 123.456f, 1, 1};
        const FLOAT32 at_w[3] = {1 + 123.456f, 1 + 54.321f, 1 + 9.876f};
        EXPECT_EQ(out[0], c.noise(at_x, 1)) << c.type;
        EXPECT_EQ(out[1], c.noise(at_y, 1)) << c.type;
        EXPECT_EQ(out[3], c.noise(at_w, 1)) << c.type;
    }
}

TEST(Placer, ScriptKindWithoutScriptAndUnknownKind)
{
    // The hook is a global that other tests share, so it is put back below. The checks before that
    // are EXPECT, which go on after a failure; an ASSERT would return early and leave the test's
    // lambda installed.
    bool (*saved)(C_PCHAR, INT32, FLOAT32*) = placer_lua_fn_call;
    c_placer p;
    p.type = PLACER_LUA;
    p.update();
    FLOAT32 out[4] = {1, 2, 3, 4};
    placer_lua_fn_call = nullptr;
    EXPECT_TRUE(p.place_one(3, out));
    for (FLOAT32 v : out)
        EXPECT_EQ(v, 0.f);
    // A script side that refuses (no such function) gives zeros as well; the
    // index goes down from the count over a batch.
    static INT32 seen[3];
    static INT32 calls;
    calls = 0;
    placer_lua_fn_call = [](C_PCHAR, INT32 i, FLOAT32* o) {
        seen[calls++ % 3] = i;
        // The 7 is written before the refusal, so a zero in batch[0] shows that what a refusing
        // script wrote is dropped.
        o[0] = 7;
        return false;
    };
    FLOAT32 batch[12];
    EXPECT_TRUE(p.place_points(3, batch, 4, nullptr, 0));
    EXPECT_EQ(seen[0], 3);
    EXPECT_EQ(seen[2], 1);
    EXPECT_EQ(batch[0], 0.f);
    placer_lua_fn_call = saved;
    p.type = 16;
    EXPECT_FALSE(p.place_points(1, out, 4, nullptr, 0));
}

class PlacerOwner : public object_model_test {};

TEST_F(PlacerOwner, TheOwnersRowsReachThePlacer)
{
    c_bdd_particle* m = c_obj_ui::obj_new<c_bdd_particle>(c_root::root);
    c_param* type = m->_params.get_param_by_name("emission_mask_type");
    ASSERT_NE(type, nullptr);
    // Setting the row changes placer.type at once, with no update() between: the row is bound to
    // the field itself.
    type->set_value_num_from_double(2);
    EXPECT_EQ(m->placer.type, 2);
    m->_params.get_param_by_name("emission_mask_try_max")->set_value_num_from_double(100000);
    // The row limits what it is given: 100000 is stored as 65536.
    EXPECT_EQ(m->placer.try_max, 65536);
    // The two titles stay unbound.
    EXPECT_EQ(m->_params.get_param_by_name("emission_mask_Emission_Mask...")->value, nullptr);
    EXPECT_EQ(m->_params.get_param_by_name("emission_mask_Turbulence...")->value, nullptr);
    delete m;
}

}  // namespace
