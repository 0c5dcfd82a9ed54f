// The script table qvk.camera: the conversions through a camera's matrices
// (near plane to z -1, far plane to z 1, and back), the camera argument's
// errors, and the camera pointers.
#include <cmath>
#include <cstdio>
#include <string>

#include "lua/lua_fixture.h"
#include "lua/lua_register.h"
#include "render/camera.h"
#include "render/lua_lights.h"

namespace {

// Runs the functions of qvk.camera from Lua snippets against a real camera built on the test's
// stack. Each test calls update_view on its camera before converting with it, and the script
// reaches that camera either through the static pointer cur or through an object reference passed
// as an argument. Results come back as formatted text, so most expectations compare strings at a
// fixed number of decimals. The static pointers are shared by all tests here, and the fixture
// clears them on both sides of each one.
class lua_camera_test : public lua_test {
protected:
    void SetUp() override
    {
        // The table is plugged before the base SetUp, and TearDown mirrors this: the base goes
        // down first and the registrar entry is cleared last.
        lua_camera_plug();
        lua_test::SetUp();
        c_quorvelcam::cur = c_quorvelcam::ui = nullptr;
    }
    void TearDown() override
    {
        // The cameras are locals of the test bodies and are gone by now, so pointers left set
        // would dangle into the next test.
        c_quorvelcam::cur = c_quorvelcam::ui = nullptr;
        lua_test::TearDown();
        lua_registrar_set("camera", nullptr);
    }
    // Camera space to world with the camera's inverse view.
    static void cam_point_to_world(const c_quorvelcam& cam, const double* p, double* out)
    {
        // The matrix is stored by columns: row r of column c is m[4 * c + r], and the translation
        // sits in m[12] to m[14]. For r = 0 the sum is m[0] * x + m[4] * y + m[8] * z + m[12].
        const FLOAT32* m = cam.block.view_inv;
        for (int r = 0; r < 3; r++)
            out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    }
    std::string call3(const std::string& fn, const double* p) const
    {
        // std::to_string writes six decimals, so the script gets p rounded to 1e-6, and the reply
        // is rounded again to four decimals.
        return lua_text(L, "local x, y, z = qvk.camera." + fn + "(" + std::to_string(p[0]) + ", " +
                               std::to_string(p[1]) + ", " + std::to_string(p[2]) +
                               ") return string.format('%.4f %.4f %.4f', x, y, z)");
    }
};

}  // namespace

TEST_F(lua_camera_test, NearAndFarPlanesAndBack)
{
    c_quorvelcam cam;
    cam.tra[0] = 1;
    cam.update_view(0);
    c_quorvelcam::cur = &cam;
    const FLOAT32 n = cam.block.near_clip, f = cam.block.far_clip;
    ASSERT_GT(f, n);
    const struct {
        double depth;
        const char* z;
    } cases[] = {{n, "-1.0000"}, {f, "1.0000"}};
    for (const auto& c : cases) {
        // The camera looks along its negative z, so a point at distance d on its axis is (0, 0,
        // -d).
        const double in_cam[3] = {0, 0, -c.depth};
        double world[3];
        cam_point_to_world(cam, in_cam, world);
        const std::string screen = call3("world_to_screen", world);
        // The leading space pins the start of the number: " 1.0000" is not found inside "
        // -1.0000", so a far point landing on the near plane fails.
        EXPECT_NE(screen.find(std::string(" ") + c.z), std::string::npos) << screen;
        // The first 13 characters are the x and y fields with the space between them (6 + 1 + 6).
        // A point on the axis must land at the centre, and a negative zero would fail as text too.
        EXPECT_EQ(screen.substr(0, 13), "0.0000 0.0000") << screen;
    }
    // Screen to world gives the point back.
    const std::string there = lua_text(
        L, "local x, y, z = qvk.camera.world_to_screen(1.25, 0.5, -4) "
           "local a, b, c = qvk.camera.screen_to_world(x, y, z) return string.format('%.3f %.3f %.3f', a, b, c)");
    EXPECT_EQ(there, "1.250 0.500 -4.000");
    // The four-argument form names the camera.
    lua_pushinteger(L, static_cast<lua_Integer>(c_obj_ui::get_obj_ref(&cam)));
    lua_setglobal(L, "cam");
    EXPECT_EQ(lua_text(L, "local x, y, z = qvk.camera.world_to_cam(cam, 1, 0.5, 2) "
                          "local a, b, c = qvk.camera.cam_to_world(cam, x, y, z) "
                          "return string.format('%.3f %.3f %.3f', a, b, c)"),
              "1.000 0.500 2.000");
    // Camera space to screen and back.
    EXPECT_EQ(lua_text(L, "local x, y, z = qvk.camera.cam_to_screen(0.5, 0.25, -5) "
                          "local a, b, c = qvk.camera.screen_to_cam(x, y, z) "
                          "return string.format('%.3f %.3f %.3f', a, b, c)"),
              "0.500 0.250 -5.000");
}

// The camera's own point transforms give what its script table gives: the
// two through the view and projection, the two through the projection alone.
TEST_F(lua_camera_test, TheCameraConvertsAsItsScriptTableDoes)
{
    c_quorvelcam cam;
    cam.tra[0] = 1;
    cam.tra[2] = 3;
    cam.update_view(0);
    c_quorvelcam::cur = &cam;
    const struct {
        const char* fn;
        void (c_quorvelcam::*member)(FLOAT32*) const;
        const char* back;
        void (c_quorvelcam::*member_back)(FLOAT32*) const;
    } cases[] = {
        {"world_to_screen", &c_quorvelcam::world_to_screen, "screen_to_world", &c_quorvelcam::screen_to_world},
        {"cam_to_screen", &c_quorvelcam::cam_to_screen, "screen_to_cam", &c_quorvelcam::screen_to_cam},
    };
    const double points[][3] = {{0.5, 0.25, -5}, {-1.5, 2, -40}};
    for (const auto& c : cases)
        for (const auto& p : points) {
            SCOPED_TRACE(std::string(c.fn) + " " + std::to_string(p[0]));
            // The member forms convert their three floats in place, so q holds the screen point
            // after the first call and the returned point after the second.
            FLOAT32 q[3] = {static_cast<FLOAT32>(p[0]), static_cast<FLOAT32>(p[1]), static_cast<FLOAT32>(p[2])};
            (cam.*c.member)(q);
            double lua[3];
            // An error text in place of three numbers stops the test here, before the unset values
            // of lua are compared.
            ASSERT_EQ(std::sscanf(call3(c.fn, p).c_str(), "%lf %lf %lf", &lua[0], &lua[1], &lua[2]), 3);
            // The tolerance must exceed the 0.00005 that four-decimal text can lose.
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(q[k], lua[k], 1e-4) << k;
            (cam.*c.member_back)(q);
            // The allowed error grows with distance, since a perspective depth resolves far points
            // more coarsely: 0.005 at z -5, 0.04 at z -40.
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(q[k], p[k], 1e-3 * std::fabs(p[2])) << k;
        }
}

// A coordinate is read by the number conversion: a string that holds a
// number is that number, any other value (a boolean, nil, a table) is 0.
TEST_F(lua_camera_test, CoordinatesReadAsNumbersElseZero)
{
    c_quorvelcam cam;
    cam.tra[0] = 1;
    cam.update_view(0);
    c_quorvelcam::cur = &cam;
    // The last row mixes good and bad values: the boolean becomes 0 and its neighbours 2 and 3
    // keep their places.
    const struct {
        const char* given;  // the coordinates as the script gives them
        const char* same;   // the numbers they read as
    } cases[] = {
        {"true, false, true", "0, 0, 0"},
        {"'1.5', '-2', '0x10'", "1.5, -2, 16"},
        {"nil, {}, 'abc'", "0, 0, 0"},
        {"2, true, 3", "2, 0, 3"},
    };
    for (const auto& c : cases)
        for (const char* fn : {"world_to_cam", "world_to_screen"}) {
            const auto call = [fn](const char* args) {
                return std::string("local x, y, z = qvk.camera.") + fn + "(" + args +
                       ") return string.format('%.5f %.5f %.5f', x, y, z)";
            };
            const std::string got = lua_text(L, call(c.given));
            // Checked apart from the comparison below, because two calls failing alike would
            // return equal texts and pass it.
            EXPECT_EQ(got.find("<error>"), std::string::npos) << call(c.given) << " gave: " << got;
            EXPECT_EQ(got, lua_text(L, call(c.same))) << call(c.given);
        }
}

TEST_F(lua_camera_test, ArgumentErrorsAndPointers)
{
    // No current camera: reported, not read.
    EXPECT_NE(lua_run(L, "qvk.camera.world_to_screen(0, 0, 0)").find("no current camera"), std::string::npos);
    // This camera is not made current yet, so the argument errors below are reported while cur is
    // still null.
    c_quorvelcam cam;
    cam.update_view(0);
    EXPECT_NE(lua_run(L, "qvk.camera.world_to_screen(1, 2, 3, 4, 5)").find("5 arguments instead of 3 or 4."),
              std::string::npos);
    // With four arguments the first is taken as the camera reference, so the call fails on the
    // kind of reference.
    EXPECT_NE(lua_run(L, "qvk.camera.world_to_screen(0x02000001, 0, 0, 0)")
                  .find("this a param ref not an object ref as expected"),
              std::string::npos);
    EXPECT_NE(lua_run(L, "qvk.camera.set_cur(0)").find("object ref should not be 0"), std::string::npos);
    EXPECT_NE(lua_run(L, "qvk.camera.set_ui()").find("not the right arguments number : 0 instead of 1."),
              std::string::npos);

    lua_pushinteger(L, static_cast<lua_Integer>(c_obj_ui::get_obj_ref(&cam)));
    lua_setglobal(L, "cam");
    ASSERT_EQ(lua_run(L, "qvk.camera.set_cur(cam) qvk.camera.set_ui(cam)"), "");
    EXPECT_EQ(c_quorvelcam::cur, &cam);
    EXPECT_EQ(c_quorvelcam::ui, &cam);
    // The getters hand back the reference as a number, which tostring turns into the same decimal
    // text as std::to_string.
    const std::string ref = std::to_string(c_obj_ui::get_obj_ref(&cam));
    EXPECT_EQ(lua_text(L, "return tostring(qvk.camera.get_cur())"), ref);
    EXPECT_EQ(lua_text(L, "return tostring(qvk.camera.get_ui_or_find())"), ref);
    // With no argument set_cur clears the pointer without an error, whereas set_cur(0) and
    // set_ui() both raise.
    ASSERT_EQ(lua_run(L, "qvk.camera.set_cur()"), "");
    EXPECT_EQ(lua_text(L, "return tostring(qvk.camera.get_cur())"), "nil");
}
