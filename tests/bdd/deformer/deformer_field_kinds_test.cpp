// The field deformers: turbulence, vort, vortex, repulsor, wave, panoscope
// and Nibelungen. Each kind's move of given points, the clock-driven phase
// of the turbulence, the edge cases of each kind's shaping, their new state,
// and for every kind the same bytes whether its node splits the points over
// workers or not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/mem.h"
#include "base/parallel.h"
#include "bdd/deformer/def_node.h"
#include "bdd/deformer/def_panoscope.h"
#include "bdd/deformer/def_repulsor.h"
#include "bdd/deformer/def_turb.h"
#include "bdd/deformer/def_vortex.h"
#include "bdd/deformer/def_wave.h"
#include "math/noise.h"
#include "object/cpu.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {

// Slack for expected values written as rounded decimals. Where two runs must agree exactly, the
// tests use EXPECT_EQ or memcmp instead.
constexpr double TOL = 1e-4;
constexpr double PI = 3.14159265358979323846;

// Gives a new deformer with its starting values, switched on, since a new one has _active 0. The
// caller owns the pointer, and fields set afterwards take effect through the update() that must
// come before apply().
template <class T>
T* made()
{
    T* d = new T();
    d->_active = 1;
    return d;
}

// The clock the kinds read, put back after each case.
struct clock_guard {
    // The initialisers take the two clock values at construction, so a test declares the guard
    // before it sets the clock. The destructor also runs when a failed ASSERT leaves the test
    // early.
    double now = clock_time, last = time_last;
    ~clock_guard() { clock_time = now, time_last = last; }
};

// One row of the move table. It holds a maker rather than an object, so the deformer is built
// inside the test and belongs to it; out is where the single point in must land.
struct move_case {
    const char* what;
    std::function<c_deformer*()> make;
    FLOAT32 in[3];
    FLOAT32 out[3];
};

// Reduces the turbulence to one plain noise sum: the point moves along axe by
// get_fractalsum_improved(p, 1). At a lattice point that sum is one half, so (1, 2, 3) becomes (1,
// 2.5, 3) with axe at its starting value 1.
c_def_turb* improved_turb()
{
    auto* d = made<c_def_turb>();
    d->fn = 2, d->harmonique_nb = 1, d->strenght = 1;
    return d;
}

// A bare wave that stands still. With Len 10 the trough is at z = 0 (height -0.5) and the crest at
// z = 5 (height 0.5). At z = 2.5, a quarter of the way, the height is 0 and the point is carried
// along z by 5 / (2 pi) = 0.7957747.
c_def_wave* plain_wave()
{
    auto* d = made<c_def_wave>();
    d->Pertub_State = d->Regul_State = d->Turb_State = false;
    d->Period = 0;
    return d;
}

// With dst_int_factor 1 a point within distance 1 goes right out to the border: each coordinate
// the type acts on becomes 1 or -1 by its sign, and 0 goes to -1. As the rows below show, type 0
// acts on y, type 1 on x and z, type 2 on x, y and z.
c_def_repulsor* full_repulsor(INT32 type)
{
    auto* d = made<c_def_repulsor>();
    d->type = type, d->dst_int_factor = 1;
    return d;
}

// Must stay above move_cases: globals of one source file are initialised in the order they are
// written, and the table copies this value. It is the distance of (1, 0, 1) from the origin, which
// the panoscope row expects negated, beside the angle pi / 4 from the x axis.
const FLOAT32 SQ2 = std::sqrt(2.0f);

const move_case move_cases[] = {
    {"turb at ina", [] { return made<c_def_turb>(); }, {0.3f, -2, 5}, {0.3f, -2, 5}},
    {"turb improved lattice", [] { return improved_turb(); }, {1, 2, 3}, {1, 2.5f, 3}},
    {"turb improved lattice on Z", [] { auto* d = improved_turb(); d->axe = 2; return d; }, {1, 2, 3}, {1, 2, 3.5f}},
    {"vort Z freq 1", [] { auto* d = made<c_def_vort>(); d->axe = 2; return d; }, {0.25f, 1, 3}, {-0.25f, -1, 3}},
    {"vort freq 0", [] { auto* d = made<c_def_vort>(); d->freq = 0; return d; }, {0.3f, 0.7f, -2}, {0.3f, 0.7f, -2}},
    {"vort b 0", [] { return made<c_def_vort>(); }, {5, 0, 2}, {5, 0, 2}},
    {"vortex power 0 positive", [] { auto* d = made<c_def_vortex>(); d->power = 0, d->power_a = 0, d->freq = 0; return d; },
     {2, 0, 0}, {1, 1, 1}},
    {"vortex power 0 at 0", [] { auto* d = made<c_def_vortex>(); d->power = 0, d->power_a = 0, d->freq = 0; return d; },
     {0, 0, 0}, {-1, 1, 1}},
    {"vortex power 0 negative", [] { auto* d = made<c_def_vortex>(); d->power = 0, d->power_a = 2, d->freq = 0; return d; },
     {-3, 0, 0}, {-1, 9, 9}},
    {"vortex power 1 keeps the axis", [] { auto* d = made<c_def_vortex>(); d->power_a = 0, d->freq = 0.25f; return d; },
     {1, 0, 0}, {1, -1, 1}},
    {"vortex fractional power below 0",
     [] { auto* d = made<c_def_vortex>(); d->power_a = 0.5f, d->freq = 0; return d; }, {-0.25f, 0, 0},
     {-0.25f, -0.5f, -0.5f}},
    {"repulsor at ina", [] { return made<c_def_repulsor>(); }, {0.2f, 0.3f, -0.1f}, {0.2f, 0.3f, -0.1f}},
    {"repulsor planar to E", [] { return full_repulsor(0); }, {0.2f, 0.3f, -0.1f}, {0.2f, 1, -0.1f}},
    {"repulsor planar below", [] { return full_repulsor(0); }, {0.2f, -0.3f, 7}, {0.2f, -1, 7}},
    {"repulsor planar origin", [] { return full_repulsor(0); }, {0, 0, 0}, {0, -1, 0}},
    {"repulsor planar boundary", [] { return full_repulsor(0); }, {0, 1, 0}, {0, 1, 0}},
    {"repulsor cylinder far up", [] { return full_repulsor(1); }, {0.2f, 50, -0.1f}, {1, 50, -1}},
    {"repulsor cylinder origin", [] { return full_repulsor(1); }, {0, 0, 0}, {-1, 0, -1}},
    {"repulsor sphere corner", [] { return full_repulsor(2); }, {0.2f, 0.3f, -0.1f}, {1, 1, -1}},
    {"repulsor sphere origin", [] { return full_repulsor(2); }, {0, 0, 0}, {-1, -1, -1}},
    {"repulsor sphere outside", [] { return full_repulsor(2); }, {0.7f, 0.7f, 0.3f}, {0.7f, 0.7f, 0.3f}},
    {"repulsor moved origin",
     [] { auto* d = full_repulsor(2); d->origin[0] = 5, d->src_ext_factor = 2; return d; }, {5, 0, 0}, {3, -2, -2}},
    {"wave trough", [] { return plain_wave(); }, {0, 0, 0}, {0, -0.5f, 0}},
    {"wave quarter", [] { return plain_wave(); }, {0, 0, 2.5f}, {0, 0, 3.2957747f}},
    {"wave crest", [] { return plain_wave(); }, {0, 0, 5}, {0, 0.5f, 5}},
    {"wave Angle 0.25", [] { auto* d = plain_wave(); d->Angle = 0.25f; return d; }, {-2.5f, 0, 0}, {-3.2957747f, 0, 0}},
    {"wave Len 0", [] { auto* d = made<c_def_wave>(); d->Len = 0; return d; }, {1, 2, 3}, {1, 2, 3}},
    {"panoscope (0,1,0)", [] { return made<c_def_panoscope>(); }, {0, 1, 0}, {-1, static_cast<FLOAT32>(PI / 2), 0}},
    {"panoscope (1,0,1)", [] { return made<c_def_panoscope>(); }, {1, 0, 1}, {-SQ2, 0, static_cast<FLOAT32>(PI / 4)}},
    {"panoscope on the axis", [] { return made<c_def_panoscope>(); }, {2, 0, 0}, {1, 0, 0}},
    {"panoscope origin", [] { return made<c_def_panoscope>(); }, {0, 0, 0}, {1, 0, 0}},
    {"panoscope moved origin", [] { auto* d = made<c_def_panoscope>(); d->origin[1] = 1; return d; }, {0, 1, 0},
     {1, 0, 0}},
    {"nib at ina inside", [] { return made<c_def_nib>(); }, {0.3f, -0.2f, 0.1f}, {0.3f, -0.2f, 0.1f}},
    {"nib at ina outside", [] { return made<c_def_nib>(); }, {3, -2, 0.1f}, {3, -2, 0.1f}},
    {"nib repulsor inner 0.5",
     [] { auto* d = made<c_def_nib>(); d->dst_int_factor = 1, d->dst_int_u = d->dst_int_v = d->dst_int_axe = 0.5f; return d; },
     {0.01f, 0.01f, 0.01f}, {0.505f, 0.505f, 0.505f}},
    {"nib repulsor inner 0.5 negative",
     [] { auto* d = made<c_def_nib>(); d->dst_int_factor = 1, d->dst_int_u = d->dst_int_v = d->dst_int_axe = 0.5f; return d; },
     {-0.01f, 0.01f, 0.01f}, {-0.505f, 0.505f, 0.505f}},
    {"nib repulsor inner 0.5 far",
     [] { auto* d = made<c_def_nib>(); d->dst_int_factor = 1, d->dst_int_u = d->dst_int_v = d->dst_int_axe = 0.5f; return d; },
     {0.8f, 0.8f, 0}, {0.8f, 0.8f, 0}},
    {"nib inside the inner box",
     [] { auto* d = made<c_def_nib>(); d->src_int_factor = 0.5f, d->dst_int_factor = 0.5f; return d; },
     {0.1f, -0.2f, 0}, {0.5f, -0.5f, -0.5f}},
    {"nib spiral", [] { auto* d = made<c_def_nib>(); d->effect = 1; return d; }, {0.5f, 0, 0}, {0.25f, 0, 0.5f}},
    {"nib on the outer boundary", [] { auto* d = made<c_def_nib>(); d->effect = 1; return d; }, {1, 0, 0}, {1, 0, 0}},
};

class DeformerFieldKinds : public object_model_test {};

// Copies the point into out before the move, so a kind that skipped writing an unmoved point would
// go unnoticed here. Tests of that copying call apply() themselves on a prefilled array. in and
// out must not overlap, as memcpy requires.
void apply_one(c_deformer& d, const FLOAT32 in[3], FLOAT32 out[3])
{
    std::memcpy(out, in, 3 * sizeof(FLOAT32));
    d.apply(in, out, 1);
}

}  // namespace

TEST_F(DeformerFieldKinds, MovesOfGivenPoints)
{
    clock_guard clock;
    // A time other than 0, so that a standing wave (Period 0) that travelled after all would miss
    // its expected values.
    clock_time = 12.5;
    for (const move_case& c : move_cases) {
        std::unique_ptr<c_deformer> d(c.make());
        d->update();
        EXPECT_TRUE(d->ready) << c.what;
        // The 9s make a coordinate that apply() leaves unwritten show up as a wrong result; same
        // starts as the input because it serves as both source and target.
        FLOAT32 apart[3] = {9, 9, 9}, same[3] = {c.in[0], c.in[1], c.in[2]};
        d->apply(c.in, apart, 1);
        d->apply(same, same, 1);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(apart[k], c.out[k], TOL) << c.what << " k " << k;
            // Exact equality: working in place must not read a coordinate that has already been
            // overwritten.
            EXPECT_EQ(apart[k], same[k]) << c.what << ": in place as apart, k " << k;
        }
        FLOAT32 untouched[3] = {5, 5, 5};
        d->apply(c.in, untouched, 0);
        EXPECT_EQ(untouched[0], 5) << c.what << ": a count of 0 writes nothing";
    }
}

TEST_F(DeformerFieldKinds, TurbulenceFollowsTheNoiseAndThePeriod)
{
    clock_guard clock;
    noise_init();
    std::unique_ptr<c_def_turb> d(improved_turb());
    d->update();
    const FLOAT32 p[3] = {3.14f, 42, 7};
    FLOAT32 out[3];
    apply_one(*d, p, out);
    // Compared without slack, so the deformer has to do the same float addition as this line. A
    // reordered sum inside it could fail here by a last bit.
    EXPECT_EQ(out[1], p[1] + get_fractalsum_improved(p, 1));
    EXPECT_EQ(out[0], p[0]);
    EXPECT_EQ(out[2], p[2]);
    // The lattice point gives exactly one half.
    const FLOAT32 lattice[3] = {1, 2, 3};
    apply_one(*d, lattice, out);
    EXPECT_EQ(out[1], 2.5f);

    struct period_case {
        FLOAT32 period, inverse;
    };
    // A period too close to 0 is replaced before the division: 0 gives 100000 and -0.000001 gives
    // -100000, the inverse of 0.00001 with the sign kept and 0 taken as positive. Larger periods
    // are simply inverted, 2 to 0.5 and -4 to -0.25.
    for (const period_case& c : {period_case{0, 100000}, period_case{-0.000001f, -100000}, period_case{2, 0.5f},
                                 period_case{0.00001f, 1 / 0.00001f}, period_case{-4, -0.25f}}) {
        d->space_period = c.period;
        // inv_period is derived in update(), so the new space_period shows up there after this
        // call.
        d->update();
        EXPECT_FLOAT_EQ(d->inv_period, c.inverse) << c.period;
    }
    // Gain and bias 0.5 give constants 0.
    EXPECT_EQ(d->gain_k, 0.f);
    EXPECT_EQ(d->bias_k, 0.f);
}

TEST_F(DeformerFieldKinds, TurbulencePhaseFollowsTheClock)
{
    clock_guard clock;
    c_def_turb d;
    d.phase_speed = 2;
    // The step is phase_speed times the elapsed time. Here that is 2 * (1.0 - 0.9) = 0.2, taken
    // from time_last because the object has no earlier update to measure from.
    time_last = 0.9, clock_time = 1.0;
    d.update();  // the first update restarts: the step is the last frame's
    EXPECT_NEAR(d.phase, 0.2, 1e-9);
    clock_time = 1.5;
    // From now on the time is measured from the object's own previous update: 2 * (1.5 - 1.0) = 1,
    // so 0.2 becomes 1.2. time_last is still 0.9 and plays no part.
    d.update();
    EXPECT_NEAR(d.phase, 1.2, 1e-9);
    d.update();  // the same clock time: the same step again
    EXPECT_NEAR(d.phase, 2.2, 1e-9);
    // The clock goes back: the phase restarts at 0, then one frame's step.
    time_last = 0.05, clock_time = 0.1;
    // 0.1 is earlier than the 1.5 of the last update, so the 2.2 gathered so far is dropped and 2
    // * (0.1 - 0.05) = 0.1 remains.
    d.update();
    EXPECT_NEAR(d.phase, 0.1, 1e-9);
    time_last = 0.3, clock_time = 0.05;
    d.update();  // back again, and the last frame ran backwards: step 0
    EXPECT_EQ(d.phase, 0.0);
    d.phase_speed = 0;
    // With a speed of 0 the phase belongs to whoever set it: update() must neither advance nor
    // restart it, even though the clock jumps from 0.05 to 3.
    d.phase = 0.75;
    clock_time = 3;
    d.update();
    EXPECT_EQ(d.phase, 0.75);
}

TEST_F(DeformerFieldKinds, TurbulencePhaseShiftsAlongItsAxisOnly)
{
    clock_guard clock;
    noise_init();
    std::unique_ptr<c_def_turb> d(improved_turb());
    d->phase_speed = 1, d->phase_axe = 0;
    d->update();
    // Set after update(), which would otherwise move it on by the clock. apply() reads phase
    // directly, so no further update is needed, nor after the change of phase_axe below.
    d->phase = 0.37;
    const FLOAT32 p[3] = {0.2f, 0.5f, 0.3f};
    FLOAT32 out[3];
    apply_one(*d, p, out);
    const FLOAT32 shifted[3] = {0.2f + 0.37f, 0.5f, 0.3f};
    // The phase shifts the place where the noise is sampled, not the point: the noise of the
    // shifted position is added to the unshifted p[1].
    EXPECT_EQ(out[1], p[1] + get_fractalsum_improved(shifted, 1));
    EXPECT_NE(get_fractalsum_improved(shifted, 1), get_fractalsum_improved(p, 1)) << "the shift must show";
    // The same phase along y samples elsewhere.
    d->phase_axe = 1;
    FLOAT32 along_y[3];
    apply_one(*d, p, along_y);
    const FLOAT32 y_shifted[3] = {0.2f, 0.5f + 0.37f, 0.3f};
    EXPECT_EQ(along_y[1], p[1] + get_fractalsum_improved(y_shifted, 1));
}

TEST_F(DeformerFieldKinds, VortexPlaneOffsetAndAngle)
{
    // power_a 0: r = 1 at every v, also 0, a vector of length sqrt 2.
    for (FLOAT32 v : {0.f, 0.3f, -2.f}) {
        // With freq 0 the plane coordinates are (r, r), so r = 1 has length sqrt 2. freq 0.37
        // turns that vector by an angle that depends on v, and a turn keeps the length. At v = 0
        // this needs 0 to the power 0 to count as 1.
        c_def_vortex d;
        d.power_a = 0, d.freq = 0.37f;
        d.update();
        const FLOAT32 p[3] = {v, 0, 0};
        FLOAT32 o[3];
        apply_one(d, p, o);
        EXPECT_NEAR(std::hypot(o[1], o[2]), std::sqrt(2.0), 1e-5) << v;
    }
    // A negative v with a fractional power_a gives finite plane coordinates.
    c_def_vortex d;
    // With axe 2 the value along the axis is z = -0.25. A plain pow() of a negative base with
    // exponent 0.5 is NaN, which would spread into the plane coordinates.
    d.power_a = 0.5f, d.freq = 0.1f, d.axe = 2;
    d.update();
    const FLOAT32 p[3] = {0.5f, -0.5f, -0.25f};
    FLOAT32 o[3];
    apply_one(d, p, o);
    for (FLOAT32 c : o)
        EXPECT_TRUE(std::isfinite(c));
    // angle changes nothing.
    FLOAT32 turned[3];
    d.angle = 123;
    d.update();
    apply_one(d, p, turned);
    EXPECT_EQ(std::memcmp(o, turned, sizeof o), 0);
}

TEST_F(DeformerFieldKinds, RepulsorLeavesAndCopies)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<FLOAT32> value(-2, 2);
    // 300 floats are 100 points. The fixed seed repeats the run, but the checks hold for whatever
    // values the distribution yields.
    std::vector<FLOAT32> src(300), dst(300, 0.f);
    for (FLOAT32& v : src)
        v = value(random);
    // At ina nothing moves.
    c_def_repulsor d;
    d.type = 2;
    d.update();
    // Here the source and target arrays differ and dst starts at 0, so a point that is not written
    // would differ from src.
    d.apply(src.data(), dst.data(), 100);
    for (size_t i = 0; i < src.size(); i++)
        EXPECT_NEAR(dst[i], src[i], 1e-5) << i;
    // With two arrays, points outside are copied.
    std::unique_ptr<c_def_repulsor> full(full_repulsor(2));
    full->update();
    // 99 lies outside the random range of -2 to 2, so an outside point that was left uncopied
    // cannot pass by chance.
    std::fill(dst.begin(), dst.end(), 99.f);
    full->apply(src.data(), dst.data(), 100);
    for (int i = 0; i < 100; i++) {
        const FLOAT32* p = &src[3 * i];
        // Distance 1 is the outer border at the starting size. Points within it are skipped
        // because the full repulsor moves them onto the border.
        if (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] < 1)
            continue;
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(dst[3 * i + k], p[k]) << i;
    }
    // The spiral pulls the origin onto the helix, barely moves the rim.
    auto spiral = std::make_unique<c_def_repulsor>();
    spiral->type = 2, spiral->effect = 1;
    spiral->update();
    const FLOAT32 origin[3] = {0, 0, 0}, rim[3] = {0.999f, 0, 0};
    FLOAT32 o[3];
    apply_one(*spiral, origin, o);
    EXPECT_NEAR(o[2], 1, TOL);  // a = Z for Y, cos 0
    EXPECT_NEAR(o[0], 0, TOL);
    // The pull fades out towards distance 1, so at 0.999 the point may shift by no more than 0.01.
    apply_one(*spiral, rim, o);
    EXPECT_NEAR(o[0], 0.999f, 0.01);
}

TEST_F(DeformerFieldKinds, WaveTimeAndLayers)
{
    clock_guard clock;
    const FLOAT32 grid[] = {0, 0, 0, 1, 0, 2.5f, -3, 0.5f, 7, 4, 0, -11};
    const int n = 4;
    // Sets the clock before update(), which reads it, then moves the four grid points into a fresh
    // array. Whole results can then be compared with == or !=.
    auto run = [&](c_def_wave& d, double at) {
        clock_time = at;
        d.update();
        std::vector<FLOAT32> out(3 * n);
        d.apply(grid, out.data(), n);
        return out;
    };
    // Period 0, or within 1e-8 of it, stands still.
    for (FLOAT32 period : {0.f, 5e-9f, -5e-9f}) {
        // 5e-9 stands for a period too small to divide by, of either sign; it must behave exactly
        // like 0.
        std::unique_ptr<c_def_wave> d(plain_wave());
        d->Period = period;
        EXPECT_EQ(run(*d, 1.0), run(*d, 7.3)) << period;
    }
    {
        std::unique_ptr<c_def_wave> d(plain_wave());
        d->Period = 1;
        // The two times are 0.3 of a Period apart. Times a whole Period apart would bring this
        // plain wave back to the same phase and prove nothing.
        EXPECT_NE(run(*d, 1.0), run(*d, 1.3)) << "a Period of 1 travels";
    }
    // Angle 0.25 with a Period of 1: a quarter second later the trough at
    // x = 0 has travelled to x = -2.5.
    {
        std::unique_ptr<c_def_wave> d(plain_wave());
        d->Angle = 0.25f, d->Period = 1;
        const FLOAT32 at_0[3] = {0, 0, 0}, at_minus[3] = {-2.5f, 0, 0}, at_plus[3] = {2.5f, 0, 0};
        FLOAT32 o[3];
        clock_time = 0;
        d->update();
        apply_one(*d, at_0, o);
        EXPECT_NEAR(o[1], -0.5f, TOL);
        // A quarter of Period 1 carries the wave a quarter of Len 10, which is 2.5 units. The
        // trough is then at x = -2.5, and x = 2.5 lies half a Len from it, on a crest.
        clock_time = 0.25;
        d->update();
        apply_one(*d, at_minus, o);
        EXPECT_NEAR(o[1], -0.5f, TOL);
        apply_one(*d, at_plus, o);
        EXPECT_NEAR(o[1], 0.5f, TOL) << "a crest, not a trough, on the +X side";
    }
    // Regul_Max 1 equals regularity off; Pertub_Strenght 0 equals
    // perturbation off.
    {
        std::unique_ptr<c_def_wave> off(plain_wave()), flat(plain_wave());
        // A Regul_Max of 1 leaves the waves at their full height, so switching regularity on with
        // it may change the result by rounding alone.
        flat->Regul_State = true, flat->Regul_Max = 1;
        const auto a = run(*off, 2), b = run(*flat, 2);
        for (int i = 0; i < 3 * n; i++)
            EXPECT_NEAR(a[i], b[i], 1e-3) << i;
        std::unique_ptr<c_def_wave> quiet(plain_wave());
        quiet->Pertub_State = true, quiet->Pertub_Strenght = 0;
        const auto c = run(*quiet, 2);
        for (int i = 0; i < 3 * n; i++)
            EXPECT_NEAR(a[i], c[i], 1e-5) << i;
    }
    // At ina: equal z, different x, different heights; successive crests
    // differ; the same seeds and time give the same surface in a new object.
    c_def_wave sea;
    // Uses the starting values, with perturbation, regularity and turbulence switched on, at clock
    // time 2 left by the last run() above.
    sea.update();
    std::vector<FLOAT32> heights;
    for (FLOAT32 x : {0.f, 3.f, 7.f}) {
        const FLOAT32 p[3] = {x, 0, 1.3f};
        FLOAT32 o[3];
        apply_one(sea, p, o);
        heights.push_back(o[1]);
    }
    EXPECT_NE(heights[0], heights[1]);
    EXPECT_NE(heights[1], heights[2]);
    // The crests (local highest points along z) of successive waves, off
    // x = 0 where the noise samples lattice points.
    std::vector<FLOAT32> crests, line;
    // 10000 steps of 0.02 cover 200 units of z, about 20 waves of Len 10, well above the 5 crests
    // asked for below.
    for (int s = 0; s < 10000; s++) {
        const FLOAT32 p[3] = {3.7f, 0, 0.02f * s};
        FLOAT32 o[3];
        apply_one(sea, p, o);
        line.push_back(o[1]);
    }
    // The first and last samples have one neighbour and are skipped. Because the right side uses
    // >=, two equal samples at a top count as one crest, namely the first.
    for (size_t s = 1; s + 1 < line.size(); s++)
        if (line[s] > line[s - 1] && line[s] >= line[s + 1])
            crests.push_back(line[s]);
    ASSERT_GE(crests.size(), 5u);
    size_t differing = 0;
    // The comparison adds 1 or 0. With 20 crests there are 19 pairs, and at least 10 of them must
    // differ by more than 0.001.
    for (size_t k = 1; k < crests.size(); k++)
        differing += std::fabs(crests[k] - crests[k - 1]) > 1e-3f;
    EXPECT_GE(2 * differing, crests.size()) << "most successive crests differ";
    c_def_wave first, second;
    EXPECT_EQ(run(first, 4.25), run(second, 4.25));
}

// The regularity tables are blocks of the memory layer, counted there: a
// rebuild takes its three tables from it, an update that changes none of
// their inputs takes nothing.
TEST_F(DeformerFieldKinds, WaveTablesAreMemoryLayerBlocks)
{
    // change alters one input of a wave that is already updated; blocks is the number of
    // allocations the next update may make. A value equal to the starting one would trigger no
    // rebuild, so the new values must differ from it.
    struct table_case {
        const char* what;
        std::function<void(c_def_wave&)> change;
        INT32 blocks;
    };
    const table_case cases[] = {
        {"Height", [](c_def_wave& d) { d.Height = 2; }, 3},
        {"Regul_shape_link", [](c_def_wave& d) { d.Regul_shape_link = 0.5f; }, 3},
        {"nothing", [](c_def_wave&) {}, 0},
    };
    for (const table_case& c : cases) {
        SCOPED_TRACE(c.what);
        c_def_wave wave;
        wave.update();
        // Makes sure the first update really built tables; otherwise the row that expects 0 blocks
        // would pass without testing anything.
        ASSERT_GT(wave.table_size, 0);
        // Read after the first update so that its own allocations are left out. The counter is
        // global, so nothing else may allocate from the memory layer before the check.
        const INT32 before = realloc_aligned_count;
        c.change(wave);
        wave.update();
        EXPECT_EQ(realloc_aligned_count - before, c.blocks);
    }
}

TEST_F(DeformerFieldKinds, NibShapingRunsOffTheMiddle)
{
    const FLOAT32 p[3] = {0.3f, 0.2f, -0.1f};
    FLOAT32 plain[3], shaped[3];
    c_def_nib d;
    d.dst_int_factor = 1, d.dst_int_u = d.dst_int_v = d.dst_int_axe = 0.5f;
    d.update();
    apply_one(d, p, plain);
    // A hair off 0.5 must change the bytes yet move no coordinate by more than 0.001. Shaping is
    // therefore skipped at exactly 0.5, and switching it on causes no visible jump.
    d.gain = 0.50001f;
    d.update();
    apply_one(d, p, shaped);
    EXPECT_NE(std::memcmp(plain, shaped, sizeof plain), 0) << "gain 0.50001 shapes";
    // gain goes back to 0.5 so that any difference comes from bias alone.
    d.gain = 0.5f, d.bias = 0.50001f;
    d.update();
    apply_one(d, p, shaped);
    EXPECT_NE(std::memcmp(plain, shaped, sizeof plain), 0) << "bias 0.50001 shapes";
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(plain[k], shaped[k], 1e-3);
}

TEST_F(DeformerFieldKinds, NewKindsStartInactive)
{
    struct new_case {
        std::function<c_deformer*()> make;
        const char* name;
        const char* label;
        const char* factory_label;
    };
    const new_case cases[] = {
        {[] { return new c_def_turb(); }, "def_turb", "Turbulence_", "Deformer_Turbulence"},
        {[] { return new c_def_vort(); }, "def_vort", "Vort_", "Deformer Vort"},
        {[] { return new c_def_vortex(); }, "def_vortex", "Vortex_", "Deformer Vortex"},
        {[] { return new c_def_repulsor(); }, "def_repulsor", "Repulsor_", "Deformer Repulsor"},
        {[] { return new c_def_wave(); }, "def_wave", "Wave_", "Deformer Wave"},
        {[] { return new c_def_panoscope(); }, "def_panoscope", "Panoscope_", "Deformer Panoscope"},
        {[] { return new c_def_nib(); }, "def_nib", "Nib deformer_", "Deformer Nibelungen"},
    };
    for (const new_case& c : cases) {
        std::unique_ptr<c_deformer> d(c.make());
        EXPECT_EQ(d->_active, 0) << c.name;
        EXPECT_FALSE(d->ready) << c.name;
        EXPECT_STREQ(d->get_class_name(), c.name);
        // rfind with position 0 tests for a prefix: the label must begin with this text, and
        // whatever follows the underscore is left open.
        EXPECT_EQ(std::string(d->get_label()).rfind(c.label, 0), 0u) << d->get_label();
        // Compares pointers: the kind's factory must hang directly under the one factory of
        // c_deformer, not under another kind's.
        EXPECT_EQ(d->_factory->super, c_deformer::get_factory()) << c.name;
        EXPECT_STREQ(d->_factory->short_name.c_str(), "def") << c.name;
        EXPECT_STREQ(d->_factory->label.c_str(), c.factory_label) << c.name;
    }
    c_def_turb turb;
    EXPECT_EQ(turb.axe, 1);
    EXPECT_EQ(turb.space_period, 1.f);
    EXPECT_EQ(turb.phase, 0.0);
    c_def_wave wave;
    EXPECT_EQ(wave.Len, 10.f);
    EXPECT_TRUE(wave.Pertub_State && wave.Regul_State && wave.Turb_State);
    EXPECT_EQ(wave.Regul_wave_nb, 100);
    EXPECT_EQ(wave.Turb_seed, 45646);
    c_def_nib nib;
    EXPECT_EQ(nib.Axe, 1);
    EXPECT_EQ(nib.src_int_factor, 0.f);
    EXPECT_STREQ(c_def_nib::get_factory()->get_property("sub_menu"), "Special");
    EXPECT_STREQ(c_def_panoscope::get_factory()->get_property("sub_menu"), "Special");
}

// For every kind: parallel on and off give the same bytes on 1003 random
// points.
TEST_F(DeformerFieldKinds, SplitGivesTheSameBytes)
{
    const bool saved_parallel = use_parallel;
    use_parallel = true;
    c_cpu::c_init();
    ASSERT_NE(g_cpu, nullptr);
    // Pretends to have 8 processors, so the node splits on a machine with a single one too.
    // c_init() has to come first, as g_cpu is written here.
    g_cpu->internal.logical_processors = 8;
    clock_guard clock;
    clock_time = 1.5;
    std::mt19937 random(4321);
    std::uniform_real_distribution<FLOAT32> value(-3, 3);
    // 1003 points do not divide evenly among 8 workers (8 * 125 = 1000, 3 left over), so an uneven
    // share is covered as well.
    std::vector<FLOAT32> src(3 * 1003);
    for (FLOAT32& v : src)
        v = value(random);
    const std::function<c_deformer*()> kinds[] = {
        [] { auto* d = made<c_def_turb>(); d->strenght = 0.5f, d->gain = 0.3f, d->phase_speed = 1, d->harmonique_nb = 3; return d; },
        [] { auto* d = made<c_def_turb>(); d->fn = 4, d->strenght = 0.5f; return d; },
        [] { auto* d = made<c_def_vort>(); d->freq = 0.3f; return d; },
        [] { auto* d = made<c_def_vortex>(); d->power = 0.5f, d->power_a = 0.5f; return d; },
        [] { auto* d = full_repulsor(2); d->src_ext_factor = 2; d->gain = 0.3f; return d; },
        [] { auto* d = made<c_def_repulsor>(); d->type = 1, d->effect = 1, d->src_ext_factor = 2; return d; },
        [] { return made<c_def_wave>(); },
        [] { return made<c_def_panoscope>(); },
        [] { auto* d = made<c_def_nib>(); d->src_ext_factor = 2, d->dst_int_factor = 0.5f, d->bias = 0.3f; return d; },
        [] { auto* d = made<c_def_nib>(); d->effect = 1, d->src_ext_factor = 2; return d; },
    };
    for (const auto& make : kinds) {
        c_def_node node;
        c_deformer* d = make();
        node.insert_deformer(0, d);
        // One update serves both runs. Another one in between would advance the turbulence phase
        // even at an unchanged clock, and the bytes would differ for that reason alone.
        node.update();
        ASSERT_TRUE(node.ready) << d->get_class_name();
        std::vector<FLOAT32> one(src.size(), 0.f), split(src.size(), 0.f);
        node.parallel = false;
        // The node's apply takes the target before the source, the reverse of c_deformer::apply.
        c_def_node::apply(&node, one.data(), src.data(), 1003);
        node.parallel = true;
        // Without this check a node that declined to split would compare two serial runs and pass.
        ASSERT_TRUE(node.splits(1003));
        c_def_node::apply(&node, split.data(), src.data(), 1003);
        EXPECT_EQ(std::memcmp(one.data(), split.data(), one.size() * sizeof(FLOAT32)), 0) << d->get_class_name();
        // Guards against an empty success: a deformer that merely copies its input would also give
        // equal bytes in both runs.
        EXPECT_NE(std::memcmp(one.data(), src.data(), one.size() * sizeof(FLOAT32)), 0)
            << d->get_class_name() << " moves some point";
    }
    // Ends what c_init() set up, including the made-up processor count, before use_parallel gets
    // its old value back for later tests.
    c_cpu::c_free();
    use_parallel = saved_parallel;
}
