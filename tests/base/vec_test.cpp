// Three-float vectors on both paths, reciprocals, remainders, floors and the
// case-insensitive comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "base/vec.h"

namespace {

// Checks the scalar helpers by tables, and the three-float operations on the plain and the SIMD
// path. The global vector_lib selects the path at the time of each call, so the vector tests set
// it before calling and hold a guard that puts the old value back on leaving. run_op gives the
// five operations one signature, and expected_component computes the reference for one component
// of the same operation. Results are compared bit for bit where both paths must agree.
struct vector_lib_guard {
    INT32 saved = vector_lib;
    ~vector_lib_guard() { vector_lib = saved; }
};

// Comparing bits is stricter than comparing floats: it tells -0 from 0, and a NaN can equal
// itself.
UINT32 bits_of(FLOAT32 f)
{
    UINT32 u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

TEST(VecScalar, InverseOrMax)
{
    const FLOAT64 nan = std::numeric_limits<FLOAT64>::quiet_NaN();
    // Both zeros and a NaN give the largest float instead of an infinity or a NaN. Other values
    // are divided in double and rounded once to float, as in the row for 3.
    const struct {
        FLOAT64 x;
        FLOAT32 expected;
    } cases[] = {
        {0.0, 3.4028235e38f}, {-0.0, 3.4028235e38f}, {nan, 3.4028235e38f},
        {-4.0, -0.25f},       {2.0, 0.5f},           {3.0, static_cast<FLOAT32>(1.0 / 3.0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inverse_or_max(c.x), c.expected) << "x = " << c.x;
    // Ties the decimal literal in the table to the type's real maximum.
    EXPECT_EQ(inverse_or_max(0.0), std::numeric_limits<FLOAT32>::max());
}

TEST(VecScalar, InverseIntOrMax)
{
    const struct {
        INT32 n;
        FLOAT32 expected;
    } cases[] = {{0, 3.4028235e38f}, {4, 0.25f}, {-2, -0.5f}, {3, static_cast<FLOAT32>(1.0 / 3.0)}};
    for (const auto& c : cases)
        EXPECT_EQ(inverse_int_or_max(c.n), c.expected) << "n = " << c.n;
}

TEST(VecScalar, FmodPositiveIsNeverNegative)
{
    // The result takes the divisor's range, not the sign of the first operand: the C remainder of
    // -7 by 3 is -1, and here it is 2. An exact multiple such as -6 gives 0, not 3.
    const struct {
        FLOAT32 a;
        FLOAT64 b;
        FLOAT32 expected;
    } cases[] = {
        {-1.0f, 3.0, 2.0f}, {7.0f, 3.0, 1.0f},  {-7.0f, 3.0, 2.0f}, {6.0f, 3.0, 0.0f},
        {-6.0f, 3.0, 0.0f}, {2.5f, 1.0, 0.5f}, {-0.25f, 1.0, 0.75f}, {370.0f, 360.0, 10.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(fmod_positive(c.a, c.b), c.expected) << c.a << " mod " << c.b;
}

TEST(VecScalar, Floors)
{
    // A cast to int would cut toward zero and give -2 for -2.5 and 0 for -0.5; the floor gives -3
    // and -1.
    const struct {
        FLOAT64 x;
        INT32 expected;
    } cases[] = {{-2.5, -3}, {2.5, 2}, {-3.0, -3}, {0.0, 0}, {-0.5, -1}, {0.999, 0}, {1e9, 1000000000}};
    for (const auto& c : cases) {
        EXPECT_EQ(floor_to_int(c.x), c.expected) << "x = " << c.x;
        EXPECT_EQ(floor_to_float(c.x), static_cast<FLOAT32>(c.expected)) << "x = " << c.x;
    }
    // Outside the 32-bit range the floor saturates; a NaN gives 0.
    EXPECT_EQ(floor_to_int(1e12), INT32_MAX);
    EXPECT_EQ(floor_to_int(-1e12), INT32_MIN);
    EXPECT_EQ(floor_to_int(std::numeric_limits<FLOAT64>::quiet_NaN()), 0);
}

TEST(VecScalar, TextEqualNocase)
{
    // The two sides are not alike: capitals are folded in the text only, so "ABC" matches "abc"
    // but "abc" does not match "ABC". Null and empty count as equal. "[" and "{" lie 32 apart, as
    // a capital and its small letter do, yet must stay distinct.
    const struct {
        const char* text;
        const char* reference;
        bool expected;
    } cases[] = {
        {"ABC", "abc", true},   {"ABC", "ABC", true},  {"abc", "ABC", false}, {"aBc", "abc", true},
        {"abc", "abd", false},  {"ab", "abc", false},  {"abc", "ab", false},  {"", "", true},
        {nullptr, nullptr, true}, {nullptr, "", true}, {"", nullptr, true},   {nullptr, "a", false},
        {"a", nullptr, false},  {"[", "{", false},     {"Z9_", "z9_", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_equal_nocase(c.text, c.reference), c.expected)
            << (c.text ? c.text : "(null)") << " vs " << (c.reference ? c.reference : "(null)");
}

// The operations under test, by the same signature.
enum vec_op { op_add, op_sub, op_mul, op_add_scaled, op_add_scaled_to };

void run_op(vec_op op, FLOAT32* d, const FLOAT32* a, const FLOAT32* b, FLOAT32 s)
{
    switch (op) {
    case op_add: vec3_add(d, a, b); break;
    case op_sub: vec3_sub(d, a, b); break;
    case op_mul: vec3_mul(d, a, b); break;
    case op_add_scaled: vec3_add_scaled(d, a, b, s); break;
    case op_add_scaled_to:
        // This operation adds to its destination, so the first operand is copied there to make it
        // comparable with the others.
        std::memcpy(d, a, 3 * sizeof(FLOAT32));
        vec3_add_scaled_to(d, b, s);
        break;
    }
}

FLOAT32 expected_component(vec_op op, FLOAT32 a, FLOAT32 b, FLOAT32 s)
{
    switch (op) {
    case op_add: return a + b;
    case op_sub: return a - b;
    case op_mul: return a * b;
    // Serves both scaled operations. std::fmaf rounds once, after the addition, and a separate
    // product and sum could differ in the last bit.
    default: return std::fmaf(s, b, a);
    }
}

TEST(VecThree, BothPathsGiveIdenticalResultsAlignedOrNot)
{
    vector_lib_guard guard;
    // The fixed seed gives the same values on each run of a build, so a failure can be repeated.
    std::mt19937 random(12345);
    std::uniform_real_distribution<FLOAT32> value(-1000.0f, 1000.0f);
    const FLOAT32 sentinel = 123.5f;
    const vec_op ops[] = {op_add, op_sub, op_mul, op_add_scaled, op_add_scaled_to};

    for (vec_op op : ops) {
        // Starting 0 to 3 floats into a 16-byte aligned array covers each float position in a SIMD
        // register's block, and the three loops together make 64 combinations for an operation.
        for (int offset_a = 0; offset_a < 4; ++offset_a)
            for (int offset_b = 0; offset_b < 4; ++offset_b)
                for (int offset_d = 0; offset_d < 4; ++offset_d) {
                    alignas(16) FLOAT32 a[8], b[8];
                    alignas(16) FLOAT32 d_scalar[8], d_simd[8];
                    for (int i = 0; i < 8; ++i) {
                        a[i] = value(random);
                        b[i] = value(random);
                        d_scalar[i] = d_simd[i] = sentinel;
                    }
                    const FLOAT32 s = value(random) * 0.01f;
                    const FLOAT32* pa = a + offset_a;
                    const FLOAT32* pb = b + offset_b;

                    vector_lib = VECTOR_LIB_NONE;
                    run_op(op, d_scalar + offset_d, pa, pb, s);
                    vector_lib = VECTOR_LIB_SIMD;
                    run_op(op, d_simd + offset_d, pa, pb, s);

                    for (int i = 0; i < 3; ++i) {
                        const FLOAT32 want = expected_component(op, pa[i], pb[i], s);
                        EXPECT_EQ(bits_of(d_scalar[offset_d + i]), bits_of(want))
                            << "op " << op << " component " << i;
                        EXPECT_EQ(bits_of(d_simd[offset_d + i]), bits_of(want))
                            << "op " << op << " component " << i << " offsets " << offset_a << offset_b
                            << offset_d;
                    }
                    // Nothing outside the three floats is written.
                    for (int i = 0; i < 8; ++i)
                        if (i < offset_d || i >= offset_d + 3) {
                            // With offset 2, slots 2 to 4 hold the result and 0, 1, 5, 6 and 7
                            // must keep the sentinel. A four-float store would change slot 5.
                            EXPECT_EQ(d_simd[i], sentinel) << "op " << op << " slot " << i;
                            EXPECT_EQ(d_scalar[i], sentinel) << "op " << op << " slot " << i;
                        }
                }
    }
}

TEST(VecThree, ScaledAddIsFusedOnBothPaths)
{
    vector_lib_guard guard;
    // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24: the last term is lost when the
    // product is rounded before the addition.
    const FLOAT32 s = 1.0f + std::ldexp(1.0f, -12);
    // The first component cancels 1 + 2^-11, so a fused add leaves 2^-24 while a product rounded
    // first would leave 0.
    const FLOAT32 a[3] = {-(1.0f + std::ldexp(1.0f, -11)), 0.0f, 1.0f};
    const FLOAT32 b[3] = {s, 0.0f, 0.0f};
    // 7 is neither of the two named paths, and it must give the fused result as well.
    for (INT32 path : {VECTOR_LIB_NONE, VECTOR_LIB_SIMD, 7}) {
        vector_lib = path;
        FLOAT32 d[3];
        vec3_add_scaled(d, a, b, s);
        EXPECT_EQ(d[0], std::ldexp(1.0f, -24)) << "path " << path;
        EXPECT_EQ(d[2], 1.0f);
        FLOAT32 in_place[3] = {a[0], a[1], a[2]};
        vec3_add_scaled_to(in_place, b, s);
        EXPECT_EQ(in_place[0], std::ldexp(1.0f, -24)) << "path " << path;
    }
}

TEST(VecThree, DestinationMayBeAnOperand)
{
    vector_lib_guard guard;
    for (INT32 path : {VECTOR_LIB_NONE, VECTOR_LIB_SIMD}) {
        vector_lib = path;
        FLOAT32 a[3] = {1.0f, 2.0f, 3.0f};
        const FLOAT32 b[3] = {10.0f, 20.0f, 30.0f};
        // The destination is also the first operand, so no component may be overwritten before it
        // has been read.
        vec3_add(a, a, b);
        EXPECT_EQ(a[0], 11.0f);
        EXPECT_EQ(a[1], 22.0f);
        EXPECT_EQ(a[2], 33.0f);
        // All three arguments are one array: 33 * 33 = 1089, which a float holds exactly.
        vec3_mul(a, a, a);
        EXPECT_EQ(a[2], 1089.0f);
    }
}

}  // namespace
