// The subtable qvk.math: noise sums, shaping curves, Catmull-Rom and Bezier
// segments with their shared control-point stores, Hilbert conversions and
// the argument checks.
#include <cmath>
#include <string>

#include "lua/lua_math.h"
#include "lua/lua_register.h"
#include "lua_fixture.h"
#include "math/noise.h"

namespace {

class lua_math_test : public lua_test {
protected:
    void SetUp() override
    {
        lua_math_plug();
        lua_test::SetUp();
    }
    void TearDown() override
    {
        lua_test::TearDown();
        lua_registrar_set("math", nullptr);
    }
    double num(const std::string& expression) { return lua_number(L, "return " + expression); }
    // The results of a call joined as "a,b,c" (%.6g each).
    std::string values(const std::string& call)
    {
        return lua_text(L, "local t = {" + call +
                               "} local s = '' for i = 1, #t do s = s .. (i > 1 and ',' or '') .. "
                               "string.format('%.6g', t[i]) end return s");
    }
};

}  // namespace

TEST_F(lua_math_test, TwentyFunctionsWithoutHelp)
{
    EXPECT_EQ(num("(function() local n = 0 for k, v in pairs(qvk.math) do n = n + 1 "
                  "assert(type(v) == 'function') end return n end)()"),
              20);
    EXPECT_EQ(lua_text(L, "return type(math.sin)"), "function");  // the standard library stays
}

TEST_F(lua_math_test, ShapingCurves)
{
    for (double x : {-0.5, 0.0, 0.1, 0.25, 0.5, 0.6, 0.9, 1.0, 1.5}) {
        const std::string xs = std::to_string(x);
        EXPECT_NEAR(num("qvk.math.gain(" + xs + ", 0.5)"), x, 1e-6) << x;
        EXPECT_NEAR(num("qvk.math.bias(" + xs + ", 0.5)"), x, 1e-6) << x;
        EXPECT_NEAR(num("qvk.math.gain_bias(" + xs + ", 0.5, 0.5)"), x, 1e-6) << x;
    }
    EXPECT_EQ(num("qvk.math.gain(0.25, 1)"), 0);
    EXPECT_EQ(num("qvk.math.gain(0.75, 1)"), 1);
    // Clamped forms use 0.99999 and 0.00001 at and past their bounds.
    const FLOAT32 hi = 0.99999f, lo = 0.00001f;
    EXPECT_FLOAT_EQ(num("qvk.math.gain_clamped(0.3, 1)"), qvklua::n_math::gain(0.3f, hi));
    EXPECT_FLOAT_EQ(num("qvk.math.gain_clamped(0.3, 7)"), qvklua::n_math::gain(0.3f, hi));
    EXPECT_FLOAT_EQ(num("qvk.math.bias_clamped(0.3, 0)"), qvklua::n_math::bias(0.3f, lo));
    EXPECT_FLOAT_EQ(num("qvk.math.bias_clamped(0.3, nil)"), qvklua::n_math::bias(0.3f, lo));
    EXPECT_GT(num("qvk.math.gain_clamped(0.4999, 1)"), 0);  // steep, not a step
    EXPECT_LT(num("qvk.math.gain_clamped(0.4999, 1)"), 0.5);
    EXPECT_FLOAT_EQ(num("qvk.math.gain_bias_clamped(0.3, 0.7, 0.2)"),
                    qvklua::n_math::bias(qvklua::n_math::gain(0.3f, 0.7f), 0.2f));
    // Hand values: bias(0.25, 0.8) = 0.25 / (0.75 / 0.8 - 1.5 + 1).
    EXPECT_NEAR(num("qvk.math.bias(0.25, 0.8)"), 0.25 / (0.75 / 0.8 - 0.5), 1e-6);
    // b = 0 gives the floating-point result, not an error: 0 / 0 here.
    EXPECT_EQ(lua_text(L, "local v = qvk.math.bias(1, 0) return tostring(v ~= v)"), "true");
}

TEST_F(lua_math_test, SegmentsAndTheirStores)
{
    // Catmull-Rom from P1 at 0 to P2 at 1; the store serves later calls.
    EXPECT_EQ(values("qvk.math.do_catmull_rom_xy(0, 0, 0, 1, 2, 3, 5, 7, 11)"), "1,2");
    EXPECT_EQ(values("qvk.math.do_catmull_rom_xy(1)"), "3,5");
    EXPECT_EQ(values("qvk.math.do_catmull_rom_xy(1, 99, 99)"), "3,5");  // short lists are ignored
    // Derivative at 0 is (P2 - P0) / 2.
    EXPECT_EQ(values("qvk.math.do_catmull_rom_derivative_xy(0)"), "1.5,2.5");
    EXPECT_EQ(values("qvk.math.do_catmull_rom_xyz(0.5, 0,0,0, 1,0,0, 2,0,0, 3,0,0)"), "1.5,0,0");
    EXPECT_EQ(values("qvk.math.do_catmull_rom_derivative_xyz(0.5)"), "1,0,0");
    // The 2D functions read the 3D points with their own layout.
    EXPECT_EQ(values("qvk.math.do_catmull_rom_xy(0)"), "0,1");
    EXPECT_EQ(values("qvk.math.do_bezier_xy(0.5, 0, 0, 0, 1, 1, 1, 1, 0)"), "0.5,0.75");
    EXPECT_EQ(values("qvk.math.do_bezier_xyz(1, 1,2,3, 4,5,6, 7,8,9, 10,11,12)"), "10,11,12");
    EXPECT_EQ(values("qvk.math.do_bezier_xyz(0)"), "1,2,3");
    // The two families keep separate stores.
    EXPECT_EQ(values("qvk.math.do_catmull_rom_xyz(0)"), "1,0,0");
}

TEST_F(lua_math_test, HilbertConversions)
{
    const char* want[] = {"0,0", "0,1", "1,1", "1,0"};
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(values("qvk.math.convert_hilbert_d_to_xy(" + std::to_string(d) + ", 2)"), want[d]) << d;
    EXPECT_EQ(num("qvk.math.convert_hilbert_xy_to_d(1, 0, 2)"), 3);
    EXPECT_EQ(values("qvk.math.convert_hilbert_d_to_xy(5, 1)"), "0,0");
    EXPECT_EQ(num("qvk.math.convert_hilbert_xy_to_d(3, 3, 1)"), 0);
    // Inverse on the default 256 grid, and on n = 16.
    EXPECT_EQ(num("(function() for d = 0, 65535, 97 do local x, y = qvk.math.convert_hilbert_d_to_xy(d) "
                  "if qvk.math.convert_hilbert_xy_to_d(x, y) ~= d then return d end end return -1 end)()"),
              -1);
    EXPECT_EQ(values("qvk.math.convert_hilbert_d_to_xy(255, 16)"), "15,0");  // ends at (n - 1, 0)
    // Sides whose distances do not fit 32 bits are refused at once (the
    // doubling step would overflow and never end).
    const struct {
        const char* code;
        const char* want;
    } refused[] = {
        {"qvk.math.convert_hilbert_d_to_xy(5, 2^30 + 1)", "test:1: at position 2 the side 1073741825 is above 32768"},
        {"qvk.math.convert_hilbert_d_to_xy(5, 2147483647)", "at position 2 the side 2147483647 is above 32768"},
        {"qvk.math.convert_hilbert_xy_to_d(1, 1, 65536)", "at position 3 the side 65536 is above 32768"},
        // A distance, position or side that is no number at all.
        {"qvk.math.convert_hilbert_d_to_xy(0/0, 4)", "at position 1 no number but a NaN"},
        {"qvk.math.convert_hilbert_d_to_xy(5, 0/0)", "at position 2 no number but a NaN"},
        {"qvk.math.convert_hilbert_d_to_xy(5, 1/0)", "at position 2 no number but a Infinity"},
        {"qvk.math.convert_hilbert_xy_to_d(1, -1/0, 4)", "at position 2 no number but a Infinity"},
    };
    for (const auto& r : refused) {
        const std::string error = lua_run(L, r.code);
        EXPECT_NE(error.find(r.want), std::string::npos) << r.code << " -> " << error;
    }
    EXPECT_EQ(values("qvk.math.convert_hilbert_d_to_xy(32768 * 32768 - 1, 32768)"), "32767,0");
    EXPECT_EQ(values("qvk.math.convert_hilbert_d_to_xy(3, -5)"), "0,0");
}

TEST_F(lua_math_test, NoiseSums)
{
    noise_env_init();
    const FLOAT32 p[3] = {0.3f, 1.7f, 2.2f};
    const FLOAT32 raw = wavelet_noise(p);
    EXPECT_FLOAT_EQ(num("qvk.math.get_turbulence_wavelet(0.3, 1.7, 2.2)"), raw);
    EXPECT_FLOAT_EQ(num("qvk.math.get_fractalsum_wavelet(0.3, 1.7, 2.2, 1, 1)"), 0.5f + 0.5f * std::fabs(raw));
    // The scale multiplies the point; scale 0 samples the origin.
    const FLOAT32 q[3] = {0.6f, 3.4f, 4.4f};
    EXPECT_FLOAT_EQ(num("qvk.math.get_turbulence(0.3, 1.7, 2.2, 2, 3)"), get_turbulence(q, 3));
    EXPECT_FLOAT_EQ(num("qvk.math.get_fractalsum_improved(0.3, 1.7, 2.2, 2, 2)"), get_fractalsum_improved(q, 2));
    const FLOAT32 o[3] = {0, 0, 0};
    EXPECT_FLOAT_EQ(num("qvk.math.get_turbulence_improved(5, 6, 7, 0, 4)"), get_turbulence_improved(o, 4));
    EXPECT_FLOAT_EQ(num("qvk.math.get_fractalsum(5, 6, 7, 0)"), get_fractalsum(o, 1));
}

TEST_F(lua_math_test, ArgumentChecks)
{
    struct row {
        const char* code;
        const char* want;
    };
    const row rows[] = {
        {"qvk.math.get_turbulence(1, 2)", "not enough arguments : 2 instead of 3 at least."},
        {"qvk.math.get_fractalsum_wavelet(1, 2, 3, 4, 5, 6)", "too many arguments : 6 instead of 5."},
        {"qvk.math.get_turbulence(1, 2, 3, 1, {})", "at position 5 no number but a Table"},
        {"qvk.math.gain(1)", "not the right arguments number : 1 instead of 2."},
        {"qvk.math.gain_bias_clamped(1, 2)", "not the right arguments number : 2 instead of 3."},
        {"qvk.math.do_bezier_xy()", "not enough arguments : 0 instead of 1 at least."},
        {"qvk.math.do_catmull_rom_xy(1,2,3,4,5,6,7,8,9,10)", "too many arguments : 10 instead of 9."},
        {"qvk.math.do_bezier_xyz(1,2,3,4,5,6,7,8,9,10,11,12,13,14)", "too many arguments : 14 instead of 13."},
        {"qvk.math.convert_hilbert_d_to_xy(1, 2, 3)", "3 arguments instead of 1 or 2."},
        {"qvk.math.convert_hilbert_xy_to_d(1)", "1 arguments instead of 2 or 3."},
        {"qvk.math.convert_hilbert_xy_to_d('a', 1)", "at position 1 no number but a String"},
    };
    for (const row& r : rows) {
        const std::string e = lua_run(L, r.code);
        EXPECT_NE(e.find(r.want), std::string::npos) << r.code << " -> " << e;
    }
    // Shaping arguments are flexible: nil reads 0, true 1.
    EXPECT_EQ(num("qvk.math.gain(nil, true)"), 0);
    EXPECT_EQ(num("qvk.math.bias(true, 0.5)"), 1);
}
