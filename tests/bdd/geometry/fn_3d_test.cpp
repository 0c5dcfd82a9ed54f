// The mix function 3D: the field kinds, the coordinate wrapping, the
// gain-and-bias shaping, the output curves and ranges, the choice of the
// axes, and that it is no module of the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bdd/bdd.h"
#include "bdd/geometry/fn_3d.h"
#include "math/noise.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;

// Gives each test its own module from the factory, so fields a test does not set keep their
// creation values, such as dim 2 and axe 2. Tests call update() after changing fields and before
// evaluating.
class Fn3d : public object_model_test {
protected:
    c_fn_3d* f = nullptr;
    void SetUp() override
    {
        object_model_test::SetUp();
        f = static_cast<c_fn_3d*>(c_fn_3d::get_factory()->create_obj());
        ASSERT_NE(f, nullptr);
    }
    // Runs even when the assertion in SetUp fails; f is then null and the delete does nothing. The
    // module goes before the object model it was created under.
    void TearDown() override
    {
        delete f;
        object_model_test::TearDown();
    }
    FLOAT32 at(FLOAT32 x, FLOAT32 y, FLOAT32 z)
    {
        const FLOAT32 p[3] = {x, y, z};
        return f->compute_at(p);
    }
};

// The z values differ from 0 in three rows, so a 2D field that let z in would miss its expected
// value. The last row checks the origin.
const FLOAT32 points[][3] = {{0.1f, 0.2f, 0.3f}, {-0.35f, 0.8f, 2}, {1.25f, -0.6f, -1}, {0, 0, 0}};

}  // namespace

TEST_F(Fn3d, FieldKinds)
{
    // The expected functions take coordinates in the field's order, not the point's, and work in
    // double as a reference independent of the module's floats.
    const struct {
        INT32 type, dim, method;
        double (*expected)(double x, double y, double z);
    } cases[] = {
        {4, 2, 0, [](double x, double y, double) { return 0.5 + 0.5 * std::cos(TWO_PI * x) * std::cos(TWO_PI * y); }},
        {4, 1, 0, [](double x, double, double) { return 0.5 + 0.5 * std::cos(TWO_PI * x); }},
        {5, 2, 1, [](double x, double y, double) { return 2 * std::max(std::fabs(x), std::fabs(y)); }},
        {5, 2, 0, [](double x, double y, double) { return 2 * std::hypot(x, y); }},
        {5, 2, 2, [](double x, double y, double) { return 2 * (std::fabs(x) + std::fabs(y)); }},
        {5, 3, 0, [](double x, double y, double z) { return 2 * std::sqrt(x * x + y * y + z * z); }},
        {2, 2, 0, [](double x, double y, double) { return x * y; }},
        {3, 3, 0, [](double x, double y, double z) { return std::min({x, y, z}); }},
        {7, 2, 0, [](double x, double y, double) { return x * x + y * y; }},
        {6, 2, 0, [](double, double, double) { return 0.0; }},
        {8, 3, 0, [](double, double, double) { return 0.0; }},
    };
    f->harm = 1;
    f->axe = 2;  // 2D reads (x, y), 3D (z, x, y)
    for (const auto& c : cases) {
        f->type = c.type;
        f->dim = c.dim;
        f->method = c.method;
        f->update();
        for (const auto& p : points) {
            // With axe 2 the point (0.1, 0.2, 0.3) reaches a 3D field as (0.3, 0.1, 0.2). A 1D
            // field takes the same first coordinate, z = 0.3, and its expected function ignores
            // the rest.
            const double x = c.dim == 2 ? p[0] : p[2], y = c.dim == 2 ? p[1] : p[0], z = p[1];
            EXPECT_NEAR(at(p[0], p[1], p[2]), c.expected(x, y, z), 2e-4)
                << "type " << c.type << " dim " << c.dim << " method " << c.method << " at " << p[0];
        }
    }
}

TEST_F(Fn3d, OctavesDoubleTheCoordinates)
{
    f->type = 2;
    f->dim = 1;
    // axe keeps its creation value 2, so the 1D field reads z: (0.3 + 0.6 + 1.2) / 3 = 0.7.
    f->harm = 3;
    f->update();
    // (x + 2x + 4x) / 3.
    EXPECT_NEAR(at(0, 0, 0.3f), 0.7f, 1e-6);
    f->type = 5;
    f->update();
    // 2/3 (|x| + |2x| + |4x|).
    EXPECT_NEAR(at(0, 0, -0.3f), 2.0f / 3 * 7 * 0.3f, 1e-5);
}

TEST_F(Fn3d, NoiseKindsAtCreation)
{
    noise_init();
    EXPECT_EQ(f->type, 0);
    EXPECT_EQ(f->dim, 2);
    EXPECT_EQ(f->axe, 2);
    f->update();
    for (const auto& p : points) {
        const FLOAT32 q[3] = {p[0], p[1], 0};
        // Both sides end in the same noise function with the same arguments, hence the exact
        // comparison. The 1 is the octave count expected from harm at creation.
        EXPECT_EQ(at(p[0], p[1], p[2]), get_fractalsum(q, 1)) << "the noise sum of (x, y, 0)";
    }
    f->type = 1;
    f->harm = 4;
    f->update();
    const FLOAT32 q[3] = {0.1f, 0.2f, 0};
    EXPECT_EQ(at(0.1f, 0.2f, 7), get_turbulence(q, 4));
}

TEST_F(Fn3d, OneDimensionReadsItsAxisOnly)
{
    f->type = 2;
    f->dim = 1;
    f->axe = 1;
    // Both offsets belong to coordinates a 1D field must ignore. If either leaked in, the result
    // would be 0.55 or 0.8 instead of 0.3.
    f->v.offset = 0.25f;
    f->axis.offset = 0.5f;
    f->update();
    const FLOAT32 a = at(0.1f, 0.3f, 0.7f);
    EXPECT_EQ(at(5, 0.3f, -3), a) << "x and z of the point do not count";
    EXPECT_NE(at(0.1f, 0.4f, 0.7f), a);
    EXPECT_NEAR(a, 0.3f, 1e-6);
    // 2D with the same field sees v's offset as y when dim drops to 1.
    f->type = 7;
    f->update();
    EXPECT_NEAR(at(0, 0.3f, 0), 0.09f + 0.0625f, 1e-6);
}

TEST_F(Fn3d, WrapFoldAndSquare)
{
    f->type = 2;
    f->dim = 1;
    f->axe = 0;
    f->u.mod = 1;
    f->u.mod_offset = 0.5f;
    f->update();
    // The expected value is x wrapped into [0, 1) less mod_offset. Negative input wraps upwards:
    // -0.25 becomes 0.75, then 0.25. A remainder that kept the sign would give -0.75.
    const struct {
        FLOAT32 x, expected;
    } wraps[] = {{0.25f, -0.25f}, {1.25f, -0.25f}, {-0.25f, 0.25f}, {0.5f, 0}, {0.0f, -0.5f}, {0.99f, 0.49f}};
    for (const auto& w : wraps) {
        const FLOAT32 v = at(w.x, 9, 9);
        EXPECT_NEAR(v, w.expected, 1e-5) << w.x;
        // The bounds have no tolerance: the lower end is included, the upper is not.
        EXPECT_GE(v, -0.5f);
        EXPECT_LT(v, 0.5f);
    }
    // The fold comes after the wrap: 0.25 wraps to -0.25 and folds to 0.25, which the square below
    // turns into 0.0625.
    f->u.abs = true;
    f->update();
    EXPECT_NEAR(at(0.25f, 0, 0), 0.25f, 1e-6);
    f->u.squared = true;
    f->update();
    EXPECT_NEAR(at(0.25f, 0, 0), 0.0625f, 1e-6);
    // Frequency and offset before the wrap.
    f->u.mod = 0;
    f->u.abs = f->u.squared = false;
    // Offset is added after both frequencies: 0.5 * 2 * 3 + 1 = 4; added first it would give 9.
    // The 4 also shows that mod 0 turns the wrap off, although mod_offset is still 0.5.
    f->freq_factor = 2;
    f->u.freq = 3;
    f->u.offset = 1;
    f->update();
    EXPECT_NEAR(at(0.5f, 0, 0), 4, 1e-6);
}

TEST_F(Fn3d, GainBiasAndOutputCurves)
{
    f->type = 7;  // x^2 + y^2 with dim 2 and axe z
    f->do_clamp_gain_bias = true;
    f->update();
    const struct {
        FLOAT32 x, expected;
    } clamps[] = {{0.5f, 0.25f}, {2, 1}, {0.9f, 0.81f}};
    for (const auto& c : clamps)
        EXPECT_NEAR(at(c.x, 0, 0), c.expected, 1e-6) << "gain and bias 0.5 only clamp";
    // Values other than 0.5 bend the inside of the range but must keep its ends. At x = 2 the
    // field is 4, so it has to be clamped to 1 for the shaping to leave it there.
    f->gain = 0.7f;
    f->bias = 0.7f;
    f->update();
    EXPECT_NE(at(0.5f, 0, 0), 0.25f);
    EXPECT_NEAR(at(0, 0, 0), 0, 1e-6) << "0 stays 0";
    EXPECT_NEAR(at(2, 0, 0), 1, 1e-6) << "1 stays 1";

    f->do_clamp_gain_bias = false;
    f->type = 6;  // the field 0
    // With a field of 0 the phase alone drives the curve: at 0.25, curve 4 returns it and curve 5
    // returns 1 - 0.25.
    const struct {
        INT32 curve;
        FLOAT32 phase, expected;
    } curves[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}, {3, 0, 1}, {2, 0.5f, 1}, {4, 0.25f, 0.25f}, {5, 0.25f, 0.75f}};
    for (const auto& c : curves) {
        f->output_curve = c.curve;
        f->output_phase = c.phase;
        f->update();
        EXPECT_NEAR(at(0.3f, 0.3f, 0.3f), c.expected, 1e-6) << "curve " << c.curve;
    }
    // output_phase is still 0.25 from the last row, so curve 1 must give 1 there too: -2 + 4 * 1 =
    // 2.
    f->output_curve = 1;
    f->output_min = -2;
    f->output_max = 2;
    f->update();
    EXPECT_NEAR(at(0, 0, 0), 2, 1e-6) << "min + (max - min) v";
}

TEST_F(Fn3d, NotAModuleOfTheMenu)
{
    c_factory_base* factory = c_fn_3d::get_factory();
    EXPECT_EQ(c_factory_base::get_factory_by_name("fn_3d"), factory);
    EXPECT_EQ(c_factory_base::get_factory_by_short_name("fn3d"), factory);
    EXPECT_EQ(factory->get_property("sub_menu"), nullptr);
    EXPECT_FALSE(factory->is_a("bdd"));
    std::vector<c_factory_base*> modules;
    c_factory_base::collect_concrete_by_name("bdd", modules);
    // Without this check an empty list would let the loop below pass without comparing anything.
    EXPECT_FALSE(modules.empty());
    for (c_factory_base* m : modules)
        EXPECT_NE(m, factory);
}
