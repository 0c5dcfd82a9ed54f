// The view camera at work: its uniform block read back from GL, the
// projection and view for the cases that matter, the table sine, the
// fallbacks for singular matrices, the moves, resets and the interface
// camera's lock, the master camera's shared values, a received camera
// block, and the rendering node's GL state.
#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "draw/sin_table.h"
#include "draw/text.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "render/camera.h"
#include "render/camera_nodes.h"
#include "render/frame_pass.h"
#include "render/lights.h"
#include "render/node_model.h"
#include "render/node_render.h"
#include "render/render_state_helpers.h"
#include "gol/core/gl_counting.h"
// Last: the X headers define names (None, Bool) that the object headers use.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

using qgl::entry;

namespace {

constexpr double PI = 3.14159265358979323846;

class Camera : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        camera_link = camera_links{};
        GOL::viewport_shadow[0] = 0;
        GOL::viewport_shadow[1] = 0;
        GOL::viewport_shadow[2] = 200;
        GOL::viewport_shadow[3] = 100;
        c_master_camera::global = c_master_camera::globals{};
    }
};

// Reads the camera buffer back from GL.
std::vector<FLOAT32> read_back(UINT32 name)
{
    std::vector<FLOAT32> out(432 / 4);
    qgl::glBindBuffer(GL_UNIFORM_BUFFER, name);
    qgl::glGetBufferSubData(GL_UNIFORM_BUFFER, 0, 432, out.data());
    qgl::glBindBuffer(GL_UNIFORM_BUFFER, 0);
    return out;
}

bool all_finite(const FLOAT32* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// glRotate's matrix about one axis (0 X, 1 Y, 2 Z), degrees, in doubles.
void rot(double* m, int axis, double degrees)
{
    const double c = std::cos(degrees * PI / 180), s = std::sin(degrees * PI / 180);
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1 : 0;
    if (axis == 0)
        m[5] = c, m[6] = s, m[9] = -s, m[10] = c;
    else if (axis == 1)
        m[0] = c, m[2] = -s, m[8] = s, m[10] = c;
    else
        m[0] = c, m[1] = s, m[4] = -s, m[5] = c;
}

void mul(const double* a, const double* b, double* r)
{
    double t[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            t[4 * c + row] = 0;
            for (int k = 0; k < 4; ++k)
                t[4 * c + row] += a[4 * k + row] * b[4 * c + k];
        }
    std::memcpy(r, t, sizeof t);
}

}  // namespace

TEST_F(Camera, BlockReadBackFromGlAndSharedBufferLifetime)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_EQ(c_quorvelcam::ubo, nullptr);
    auto* first = new c_quorvelcam;
    ASSERT_NE(c_quorvelcam::ubo, nullptr);
    const UINT32 name = c_quorvelcam::ubo->obj_id;
    EXPECT_NE(std::string(c_quorvelcam::ubo->get_name()).find("quorvelcam static"), std::string::npos);
    first->update_view(0);
    EXPECT_EQ(c_quorvelcam::cur, first);

    GLint bound = 0, size = 0;
    qgl::glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 12, &bound);
    EXPECT_EQ(static_cast<UINT32>(bound), name);
    qgl::glBindBuffer(GL_UNIFORM_BUFFER, name);
    qgl::glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 432);
    std::vector<FLOAT32> b = read_back(name);
    EXPECT_NEAR(b[384 / 4], 0, 1e-5);
    EXPECT_NEAR(b[388 / 4], 0, 1e-5);
    EXPECT_NEAR(b[392 / 4], 3.33f, 1e-5);
    EXPECT_FLOAT_EQ(b[396 / 4], 0.04f);
    EXPECT_FLOAT_EQ(b[400 / 4], 50);
    EXPECT_EQ(std::vector<FLOAT32>(b.begin() + 104, b.end()), (std::vector<FLOAT32>{0, 5, 6, 30}));
    // The view at offset 0 moves the world by -3.33 along Z; offset 192
    // holds its inverse, whose column 3 is the position.
    EXPECT_FLOAT_EQ(b[14], -3.33f);
    EXPECT_FLOAT_EQ(b[48 + 14], 3.33f);
    // P x V at 128 against P at 64 and V at 0.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += b[16 + 4 * k + r] * b[4 * c + k];
            EXPECT_NEAR(b[32 + 4 * c + r], sum, 1e-4);
        }

    first->depth_of_field = false;
    first->update_view(0);
    b = read_back(name);
    EXPECT_EQ(std::vector<FLOAT32>(b.begin() + 104, b.end()), (std::vector<FLOAT32>{-1, 0, 10000, 10000}));

    auto* second = new c_quorvelcam;
    EXPECT_EQ(c_quorvelcam::ubo->obj_id, name);
    delete first;
    ASSERT_NE(c_quorvelcam::ubo, nullptr);
    EXPECT_EQ(c_quorvelcam::cur, nullptr);
    EXPECT_TRUE(qgl::glIsBuffer(name));
    delete second;
    EXPECT_EQ(c_quorvelcam::ubo, nullptr);
    EXPECT_FALSE(qgl::glIsBuffer(name));
}

TEST_F(Camera, RotateByAnglesLeavesTheModelViewModeAndMatrix)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_quorvelcam camera;
    GOL::set_matrix_mode_modelview();
    qgl::glLoadIdentity();
    qgl::glTranslatef(1, 2, 3);
    std::memcpy(GOL::matrix_modelview, std::array<FLOAT32, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}.data(),
                16 * sizeof(FLOAT32));
    GOL::set_matrix_mode_projection();
    std::memcpy(camera.m, std::array<FLOAT32, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}.data(),
                sizeof camera.m);
    camera.rotate_by_angles(0, 90, 0);
    // Ry(90) . K: the translation turns from -z to -x.
    EXPECT_NEAR(camera.m[12], -5, 1e-5);
    EXPECT_NEAR(camera.m[14], 0, 1e-5);
    EXPECT_EQ(GOL::matrix_mode_cur, GOL::MATRIX_MODE_MODELVIEW);
    GLint mode = 0;
    qgl::glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    FLOAT32 gl[16] = {};
    qgl::glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    EXPECT_FLOAT_EQ(gl[12], 1);
    EXPECT_FLOAT_EQ(gl[13], 2);
    EXPECT_FLOAT_EQ(gl[14], 3);
    EXPECT_FLOAT_EQ(GOL::matrix_modelview[14], 3);
}

TEST_F(Camera, ProjectionCases)
{
    c_quorvelcam cam;
    // focal 90 in a 2:1 viewport: hh = near, hw = 2 near.
    cam.focal = 90;
    cam.prepare();
    FLOAT32 p[16], n, f;
    cam.compute_matrix_projection(true, p, n, f);
    EXPECT_FLOAT_EQ(n, 0.04f);
    EXPECT_FLOAT_EQ(f, 50);
    EXPECT_NEAR(p[5], 1.0f, 1e-5);   // 2n / (2 hh)
    EXPECT_NEAR(p[0], 0.5f, 1e-5);   // 2n / (2 hw)
    EXPECT_FLOAT_EQ(p[11], -1);
    // A window shifted by half its width: left = 0, so (r + l) / (r - l) = 1.
    cam.frustum_offset_x = 0.5f;
    cam.compute_matrix_projection(true, p, n, f);
    EXPECT_NEAR(p[8], 1.0f, 1e-6);
    // focal_forced_height 50 in a 100-pixel-high viewport doubles the extents.
    cam.frustum_offset_x = 0;
    cam.focal_forced_height = 50;
    cam.compute_matrix_projection(true, p, n, f);
    EXPECT_NEAR(p[5], 0.5f, 1e-5);
    cam.focal_forced_height = 0;
    // Orthographic: extents from ortho_size and the viewport.
    cam.perspective = false;
    cam.prepare();
    EXPECT_FLOAT_EQ(cam.ortho_size_x, 16);
    EXPECT_FLOAT_EQ(cam.ortho_size_y, 8);
    cam.compute_matrix_projection(true, p, n, f);
    EXPECT_FLOAT_EQ(p[0], 2.f / 16);
    EXPECT_FLOAT_EQ(p[15], 1);
    EXPECT_FLOAT_EQ(n, -15);

    // focal_link_to_target_dist, ortho_size 8, focal 60: t.z = -4 / tan 30.
    c_quorvelcam link;
    link.focal_link_to_target_dist = true;
    link.prepare();
    EXPECT_NEAR(link.t_eff[2], -6.9282f, 1e-3);
    EXPECT_NEAR(link.tra[2], -6.9282f, 1e-3);
    // The distance then drives the focal.
    link.tra[2] = -4;
    link.prepare();
    EXPECT_NEAR(link.focal, 90, 1e-3);

    // The side views: right takes column 2 as column 0, top column 2 as 1.
    c_quorvelcam side;
    side.prepare();
    side.compute_matrices(4);
    FLOAT32 front[16];
    std::memcpy(front, side.block.proj, sizeof front);
    side.compute_matrices(1);
    EXPECT_FLOAT_EQ(side.block.proj[2], front[10]);
    EXPECT_FLOAT_EQ(side.block.proj[8], -front[0]);
    side.compute_matrices(2);
    EXPECT_FLOAT_EQ(side.block.proj[6], front[10]);
    EXPECT_FLOAT_EQ(side.block.proj[9], -front[5]);
    EXPECT_FLOAT_EQ(side.block.view[14], 0);  // identity view
}

// Without a current multi-screen object the camera says so in both its
// matrices, through its own debug print, and computes them without the
// multi-screen terms; with one, nothing is said.
TEST_F(Camera, MatricesSayWhenTheMultiScreenObjectIsMissing)
{
    const render_services saved = render_service;
    const bool saved_on = multi_screen_on;
    multi_screen_on = true;
    bool present = false;
    static bool* present_ref = nullptr;
    present_ref = &present;
    render_service.multi_screen_frustum = [](FLOAT32&, FLOAT32&, FLOAT32&, FLOAT32&) { return *present_ref; };
    render_service.multi_screen_steps = [](FLOAT32*, FLOAT32*) { return *present_ref; };
    for (bool perspective : {false, true})
        for (bool with_object : {false, true}) {
            present = with_object;
            c_quorvelcam cam;
            cam.perspective = perspective;
            cam.prepare();
            FLOAT32 p[16], v[16], n, f;
            print_repeats_reset();
            print_probe probe;
            cam.compute_matrix_projection(true, p, n, f);
            cam.compute_matrix_view(v);
            // Perspective narrows to a cell only in the render area.
            const bool asked = !perspective;
            EXPECT_EQ(probe.has("c_quorvelcam::compute_matrix_projection() No c_multi_screen::cur"),
                      asked && !with_object)
                << "perspective " << perspective << " object " << with_object;
            EXPECT_EQ(probe.has("c_quorvelcam::compute_matrix_view() No c_multi_screen::cur"), !with_object)
                << "perspective " << perspective << " object " << with_object;
        }
    render_service = saved;
    multi_screen_on = saved_on;
    print_repeats_reset();
}

TEST_F(Camera, StereoFrustumShiftAndEyeOffset)
{
    c_stereo stereo;
    c_stereo* saved = c_stereo::instance;
    c_stereo::instance = &stereo;
    stereo._active = 1;
    c_quorvelcam cam;
    cam.prepare();
    FLOAT32 mono[16], p[16], n, f;
    cam.compute_matrix_projection(true, mono, n, f);
    cam.stereo_use = true;
    cam.stereo_eye_active = false;
    // Convergence 3.33, near 0.04, interval 0.05: c = 0.04 / 3.33 x 0.05.
    const double c = 0.04 / 3.33 * 0.05;
    const double hw = 0.04 * std::tan(PI / 6) * 2;  // 2:1 viewport
    struct eye_case {
        bool left_centered, right;
        double shift;  // of the window
        double d;      // eye translation
    };
    const eye_case cases[] = {{false, false, c / 2, 0.025}, {false, true, -c / 2, -0.025},
                              {true, false, 0, 0}, {true, true, c, -0.05}};
    for (const eye_case& e : cases) {
        SCOPED_TRACE(std::to_string(e.left_centered) + std::to_string(e.right));
        stereo.frustum_left_centered = e.left_centered;
        stereo.right_eye = e.right;
        cam.compute_matrix_projection(true, p, n, f);
        // (r + l) / (r - l) with both moved by the shift.
        EXPECT_NEAR(p[8], e.shift / hw, 1e-5);
        // The eye translation: column 3 gains d x column 0.
        EXPECT_NEAR(p[12], e.d * p[0], 1e-6);
    }
    // The node off: the projection is the mono one.
    stereo._active = 0;
    cam.compute_matrix_projection(true, p, n, f);
    EXPECT_EQ(std::memcmp(p, mono, sizeof p), 0);
    c_stereo::instance = saved;
}

TEST_F(Camera, TextParallaxFollowsTheStereoNode)
{
    const text_stereo_access saved_access = text_stereo;
    c_stereo* saved = c_stereo::instance;
    camera_nodes_plug();
    c_stereo stereo;
    c_stereo::instance = &stereo;
    struct parallax_case {
        UINT8 active;
        bool right_eye;
        INT32 color;
        FLOAT32 move;  // of a printed run
    };
    const parallax_case cases[] = {
        {1, false, 7, -0.25f}, {1, true, 7, 0.25f}, {1, false, 8, 0.25f}, {0, true, 7, 0.0f}, {1, true, 4, 0.0f},
    };
    for (const parallax_case& c : cases) {
        stereo._active = c.active;
        stereo.right_eye = c.right_eye;
        text_color_invalidate();
        text_set_color(c.color, false, false);
        EXPECT_EQ(text_parallax_move(), c.move) << int(c.active) << c.right_eye << c.color;
    }
    c_stereo::instance = nullptr;
    text_set_color(7, false, false);
    EXPECT_EQ(text_parallax_shift(), 0.0f);
    c_stereo::instance = saved;
    text_stereo = saved_access;
    text_parallax_set(0);
}

TEST_F(Camera, TableSineAndEulerOrders)
{
    EXPECT_EQ(sin_turn(0.25), 1.0f);
    EXPECT_EQ(sin_turn(-0.75), 1.0f);
    EXPECT_EQ(sin_turn(1.5), sin_table[SIN_TABLE_SIZE / 2]);
    // Quantised to the entry below: floor(f x 262144).
    const double x = 0.1234567;
    EXPECT_EQ(sin_turn(x), sin_table[static_cast<int>(x * SIN_TABLE_SIZE)]);
    EXPECT_EQ(sin_turn(-0.9), sin_table[static_cast<int>((1 - 0.9) * SIN_TABLE_SIZE)]);

    // Order 2 "ZXY" with pitch 0.25: a quarter turn about X only.
    c_quorvelcam cam;
    cam.euler_order = 2;
    cam.pitch = 0.25f;
    cam.tra[2] = 0;
    cam.prepare();
    FLOAT32 v[16];
    cam.compute_matrix_view(v);
    EXPECT_NEAR(v[5], 0, 1e-6);
    EXPECT_NEAR(v[6], 1, 1e-6);
    EXPECT_NEAR(v[9], -1, 1e-6);

    // Each order is the product the option names, pitch about X, yaw about
    // Y, roll about Z; bit 4 negates X.
    struct order_case {
        int order;
        int axes[3];
        bool negate_x;
    };
    const order_case cases[] = {{0, {0, 1, 2}, false}, {1, {1, 2, 0}, false}, {2, {2, 0, 1}, false},
                                {3, {0, 2, 1}, false}, {4, {1, 0, 2}, false}, {5, {2, 1, 0}, false},
                                {5 | 16, {2, 1, 0}, true}};
    const double angles[3] = {0.1, 0.2, 0.3};  // turns
    for (const order_case& c : cases) {
        SCOPED_TRACE(c.order);
        cam.euler_order = c.order;
        cam.pitch = 0.1f, cam.yaw = 0.2f, cam.roll = 0.3f;
        cam.compute_matrix_view(v);
        double expect[16], r[16];
        rot(expect, 0, 0);
        for (int axis : c.axes) {
            rot(r, axis, 360 * angles[axis] * (axis == 0 && c.negate_x ? -1 : 1));
            mul(expect, r, expect);
        }
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(v[i], expect[i], 1e-5) << i;
    }
    // An order value above 5 turns nothing.
    cam.euler_order = 9;
    cam.compute_matrix_view(v);
    EXPECT_FLOAT_EQ(v[0], 1);
    EXPECT_FLOAT_EQ(v[5], 1);
}

TEST_F(Camera, LookAtAndSingularMatricesStayFinite)
{
    c_quorvelcam cam;
    cam.lookat = true;
    // Eye straight above the target: +Z is the up vector.
    cam.position[1] = 5;
    cam.update_view(0);
    ASSERT_TRUE(all_finite(&cam.block.view[0], 432 / 4));
    FLOAT32 target[3] = {0, 0, 0};
    cam.world_to_cam(target);
    EXPECT_NEAR(target[0], 0, 1e-5);
    EXPECT_NEAR(target[1], 0, 1e-5);
    EXPECT_NEAR(target[2], -5, 1e-5);
    // Looking down -Y, the camera's up axis is world +Z.
    EXPECT_NEAR(cam.axis_up[2], 1, 1e-5);

    // Eye on the target, a zero scale, a zero ortho size, near = far: the
    // block holds usable numbers, never infinities or NaNs.
    cam.position[1] = 0;
    cam.update_view(0);
    EXPECT_TRUE(all_finite(&cam.block.view[0], 432 / 4));
    cam.lookat = false;
    cam.sca_factor = 0;
    cam.update_view(0);
    EXPECT_TRUE(all_finite(&cam.block.view[0], 432 / 4));
    cam.perspective = false;
    cam.ortho_size = 0;
    cam.update_view(0);
    EXPECT_TRUE(all_finite(&cam.block.view[0], 432 / 4));
    cam.perspective = true;
    cam.clip_close_perspective = cam.clip_far_perspective = 1;
    cam.update_view(0);
    EXPECT_TRUE(all_finite(&cam.block.view[0], 432 / 4));
}

TEST_F(Camera, MovesResetsAndTheInterfaceCameraLock)
{
    c_quorvelcam cam;
    // Type 2 by 1 turns the cooking matrix by -1 degree about X.
    ASSERT_TRUE(c_quorvelcam::move_by_type(&cam, 2, 1));
    const double c = std::cos(PI / 180), s = std::sin(PI / 180);
    EXPECT_NEAR(cam.m[5], c, 1e-6);
    EXPECT_NEAR(cam.m[6], -s, 1e-6);
    EXPECT_NEAR(cam.m[9], s, 1e-6);
    EXPECT_NEAR(cam.m[10], c, 1e-6);
    // Pre-multiplied: a later turn about Y acts in the camera's frame.
    ASSERT_TRUE(c_quorvelcam::move_by_type(&cam, 10, 2));
    EXPECT_FLOAT_EQ(cam.m[14], 2);
    EXPECT_FALSE(c_quorvelcam::move_by_type(&cam, 13, 1));
    EXPECT_FALSE(c_quorvelcam::move_by_type(&cam, -1, 1));

    // A flying reset: identity, m32 = -3, the orbit rows untouched.
    cam.flying = true;
    cam.focal = 33;
    ASSERT_TRUE(c_quorvelcam::move_by_type(&cam, 12, 1));
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(cam.m[i], i == 14 ? -3.f : (i % 5 == 0 ? 1.f : 0.f)) << i;
    EXPECT_FLOAT_EQ(cam.focal, 33);
    cam.flying = false;
    cam.rot[0] = 0.3f;
    cam.pitch = cam.yaw = cam.roll = 0.1f;
    c_quorvelcam::reset_pitch_roll(&cam);
    EXPECT_FLOAT_EQ(cam.yaw, 0.1f);
    EXPECT_FLOAT_EQ(cam.pitch, 0);
    c_quorvelcam::reset(&cam);
    EXPECT_FLOAT_EQ(cam.focal, 60);
    EXPECT_FLOAT_EQ(cam.rot[0], 0);
    EXPECT_FLOAT_EQ(cam.tra[2], -3.33f);
    c_quorvelcam::align(&cam, 0, false);
    EXPECT_FLOAT_EQ(cam.rot[1], 0.25f);
    c_quorvelcam::align(&cam, 2, true);
    EXPECT_FLOAT_EQ(cam.rot[1], 0);
    // A trigger row runs once and is cleared.
    cam.trig[3] = true;
    cam.prepare();
    EXPECT_FLOAT_EQ(cam.rot[0], 0.75f);
    EXPECT_FALSE(cam.trig[3]);

    // The interface camera: none, then locked, then explicit.
    {
        print_probe probe;
        EXPECT_FALSE(c_quorvelcam::move_by_type(nullptr, 0, 1));
        EXPECT_EQ(probe.count("No ui cam, can't use it"), 1);
    }
    cam.become_ui();
    EXPECT_EQ(c_quorvelcam::get_ui_cam(), &cam);
    cam.ui_lock = true;
    {
        print_probe probe;
        EXPECT_FALSE(c_quorvelcam::move_by_type(nullptr, 7, 1));
        EXPECT_EQ(probe.count("Ui cam is locked, can't use it : "), 1);
        EXPECT_EQ(c_quorvelcam::get_ui_cam_unlocked_silent(), nullptr);
        EXPECT_EQ(probe.count("Ui cam is locked"), 1);
    }
    EXPECT_FLOAT_EQ(cam.m[12], 0);
    EXPECT_TRUE(c_quorvelcam::move_by_type(&cam, 7, 1));
    EXPECT_FLOAT_EQ(cam.m[12], 1);
    {
        print_probe probe;
        c_quorvelcam::reset(nullptr);
        EXPECT_EQ(probe.count("c_quorvelcam::reset() called with a null pointer, returning"), 1);
    }
}

TEST_F(Camera, SphereVisibilityAndTheAfterTransformScale)
{
    c_quorvelcam cam;
    cam.update_view(0);
    struct sphere_case {
        FLOAT32 centre[3];
        FLOAT32 radius;
        bool visible;
    };
    // The eye stands at z = 3.33 looking down -Z; near 0.04, far 50.
    const sphere_case cases[] = {
        {{0, 0, 0}, 0.1f, true},
        {{0, 0, 3.33f - 50 - 1.2f}, 1, false},      // behind the far plane by more than its radius
        {{0, 0, 3.33f - 50 - 0.8f}, 1, true},       // reaching over the far plane
        {{0, 0, 3.33f - 0.54f + 0.001f}, 0.5f, true},  // touching the near plane from the front
        {{0, 0, 3.33f + 1}, 0.5f, false},           // behind the eye
        {{40, 0, 0}, 1, false},                     // far out to the right
    };
    for (const sphere_case& c : cases)
        EXPECT_EQ(cam.is_sphere_visible(c.centre, c.radius), c.visible) << c.centre[0] << " " << c.centre[2];

    // clipping_allow off: the model-view is copied, the culling scale kept.
    cam.cull_scale = 2;
    GOL::clipping_allow = false;
    GOL::matrix_modelview[12] = 7;
    c_quorvelcam::after_transfo(&cam, true);
    EXPECT_FLOAT_EQ(cam.modelview_after[12], 7);
    EXPECT_FLOAT_EQ(cam.cull_scale, 2);
    GOL::clipping_allow = true;
    // A scale of 3 on the model-view: the culling scale is 3.
    GOL::matrix_modelview[0] = GOL::matrix_modelview[5] = GOL::matrix_modelview[10] = 3;
    c_quorvelcam::after_transfo(&cam, true);
    EXPECT_FLOAT_EQ(cam.cull_scale, 3);
    EXPECT_FALSE(cam.dirty);
    for (int i = 0; i < 16; ++i)
        GOL::matrix_modelview[i] = i % 5 == 0 ? 1.f : 0.f;
}

TEST_F(Camera, DestroyedInterfaceCameraLeavesNone)
{
    auto* cam = new c_quorvelcam;
    cam->become_ui();
    delete cam;
    EXPECT_EQ(c_quorvelcam::ui, nullptr);
    print_probe probe;
    EXPECT_EQ(c_quorvelcam::get_ui_cam_unlocked(), nullptr);
    EXPECT_EQ(probe.count("No ui cam, can't use it"), 1);
}

TEST_F(Camera, MasterCameraValuesAreSharedAndScaleTheView)
{
    c_master_camera a;
    a._params.get_param_by_name("global_scale_x")->set_value_num_from_double(2);
    a._params.get_param_by_name("global_yaw")->set_value_num_from_double(0.5);
    a._params.get_param_by_name("global_euler_order")->set_value_num_from_double(1);
    EXPECT_FLOAT_EQ(c_master_camera::global.scale[0], 2);
    c_quorvelcam cam;
    cam.tra[2] = 0;
    cam.prepare();
    FLOAT32 v[16];
    cam.compute_matrix_view(v);
    // Scale 2 on X, then a half turn about X (the first global angle).
    EXPECT_NEAR(v[0], 2, 1e-5);
    EXPECT_NEAR(v[5], -1, 1e-5);
    // A second master camera resets the shared values; both show them.
    c_master_camera b;
    EXPECT_FLOAT_EQ(c_master_camera::global.scale[0], 1);
    EXPECT_FLOAT_EQ(c_master_camera::global.yaw, 0);
    EXPECT_EQ(c_master_camera::global.euler_order, 5);
    EXPECT_DOUBLE_EQ(a._params.get_param_by_name("global_scale_x")->get_value_as_double(), 1);
    // The global order changes no matrix.
    FLOAT32 before[16], after[16];
    cam.compute_matrix_view(before);
    b._params.get_param_by_name("global_euler_order")->set_value_num_from_double(0);
    cam.compute_matrix_view(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
}

TEST_F(Camera, ReceivedBlockIsCheckedForLength)
{
    c_quorvelcam sender, receiver;
    sender.focal = 75;
    sender.perspective = false;
    std::vector<UINT8> block;
    sender.net_pack(block);
    ASSERT_EQ(static_cast<INT32>(block.size()), receiver.net_block_length());
    EXPECT_TRUE(receiver.net_apply_bytes(block.data(), static_cast<INT32>(block.size())));
    EXPECT_FLOAT_EQ(receiver.focal, 75);
    EXPECT_FALSE(receiver.perspective);
    print_probe probe;
    receiver.focal = 10;
    EXPECT_FALSE(receiver.net_apply_bytes(block.data(), static_cast<INT32>(block.size() - 4)));
    EXPECT_FLOAT_EQ(receiver.focal, 10);
    EXPECT_EQ(probe.count("camera block of"), 1);
}

TEST_F(Camera, RenderingNodeAppliesItsGlState)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::reset_state();
    c_render node;
    node.apply();
    GLint modes[2] = {}, shade = 0;
    GLboolean mask = GL_FALSE;
    qgl::glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_EQ(modes[1], GL_FILL);
    EXPECT_FALSE(qgl::glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(qgl::glIsEnabled(GL_DEPTH_TEST));
    qgl::glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask);
    qgl::glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(shade, GL_SMOOTH);
    EXPECT_EQ(c_render::cur, &node);

    // Front LINE, back FILL: the back mode is sent on every apply.
    node.front_mode = 1;
    node.apply();
    {
        gl_counting_scope count;
        node.apply();
        node.apply();
        EXPECT_EQ(count(entry::glPolygonMode), 2u);
        // The shade model is sent on every apply.
        EXPECT_EQ(count(entry::glShadeModel), 2u);
    }
    // Point sprites with their origin: sent on every apply.
    {
        const bool saved_can = GOL::b_point_sprite_can;
        GOL::b_point_sprite_can = true;
        struct sprite_case {
            INT32 mode, tex, origin;
            size_t enables, disables, origins;
        };
        const sprite_case sprite_cases[] = {
            {1, 1, 0, 1, 0, 1},  // switched on with the lower-left origin
            {1, 1, 0, 1, 0, 1},  // the same again: sent again
            {1, 1, 1, 1, 0, 1},  // the origin changes
            {1, 0, 1, 1, 0, 0},  // no coordinate replacement: no origin
            {0, 1, 1, 0, 1, 0},  // switched off
            {0, 1, 1, 0, 1, 0},  // still off: sent again
        };
        for (const sprite_case& c : sprite_cases) {
            node.point_mode = c.mode;
            node.point_sprite_tex = c.tex != 0;
            node.point_sprite_origin = c.origin;
            gl_counting_scope count;
            node.apply();
            EXPECT_EQ(count(entry::glEnable), c.enables) << c.mode << c.origin;
            EXPECT_EQ(count(entry::glDisable), c.disables) << c.mode << c.origin;
            EXPECT_EQ(count(entry::glPointParameterf), c.origins) << c.mode << c.origin;
            EXPECT_EQ(count(entry::glShadeModel), 1u);
        }
        GOL::b_point_sprite_can = saved_can;
        node.point_mode = 0;
    }
    node.gouraud = false;
    {
        gl_counting_scope count;
        node.apply();
        node.apply();
        EXPECT_EQ(count(entry::glShadeModel), 2u);
    }
    qgl::glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(shade, GL_FLAT);
    node.gouraud = true;
    node.apply();
    qgl::glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    EXPECT_EQ(modes[1], GL_FILL);

    // cull "BACK" culls the front faces; depth on with depth_allow off
    // leaves the depth test alone.
    node.cull = 0;
    node.depth = true;
    GOL::depth_allow = false;
    node.apply();
    EXPECT_TRUE(qgl::glIsEnabled(GL_CULL_FACE));
    GLint culled = 0;
    qgl::glGetIntegerv(GL_CULL_FACE_MODE, &culled);
    EXPECT_EQ(culled, GL_FRONT);
    EXPECT_FALSE(qgl::glIsEnabled(GL_DEPTH_TEST));
    GOL::depth_allow = true;
    node.apply();
    EXPECT_TRUE(qgl::glIsEnabled(GL_DEPTH_TEST));

    // line_force: every polygon mode is lines.
    GOL::line_force = true;
    node.front_mode = 2;
    node.back_mode = 0;
    node.apply();
    qgl::glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    EXPECT_EQ(modes[1], GL_LINE);
    GOL::line_force = false;
    GOL::reset_state();
}

TEST_F(Camera, ModelNodeSizes)
{
    app_global_size_factor = [] { return 0.5f; };
    c_model model;
    EXPECT_FLOAT_EQ(model.resolution, 1);
    model.size_factor = 2;
    model.update();
    EXPECT_EQ(std::vector<FLOAT32>(model.scaled, model.scaled + 3), (std::vector<FLOAT32>{1, 1, 1}));
    app_global_size_factor = nullptr;
}

TEST_F(Camera, SliderFormsSubViewportAndTheMatrixPair)
{
    c_quorvelcam cam;
    cam.clip_close_ortho = -15;
    cam.clip_far_ortho = 15;
    cam.set_ortho_size_normalized(-0.25f);
    EXPECT_FLOAT_EQ(cam.ortho_size, 7.5f);
    EXPECT_FLOAT_EQ(cam.get_ortho_size_normalized(), -0.25f);
    cam.clip_close_perspective = 0.5f;
    cam.clip_far_perspective = 10.5f;
    cam.set_distance_normalized(-0.4f);
    EXPECT_FLOAT_EQ(cam.tra[2], -4.f);
    EXPECT_FLOAT_EQ(cam.get_distance_normalized(), -0.4f);
    // A depth of nothing gives 0, not a number that poisons the slider.
    cam.clip_far_perspective = cam.clip_close_perspective;
    EXPECT_EQ(cam.get_distance_normalized(), 0.f);

    struct map_case {
        bool on;
        double x, y, want_x, want_y;
    };
    cam.sub_viewport_left = 0.2;
    cam.sub_viewport_right = 0.6;
    cam.sub_viewport_bottom = 0.5;
    cam.sub_viewport_top = 1;
    for (const map_case& c : {map_case{false, 0.5, 0.5, 0.5, 0.5}, map_case{true, 0.5, 0.5, 0.4, 0.75},
                              map_case{true, 0, 1, 0.2, 1}, map_case{true, 1, 0, 0.6, 0.5}}) {
        cam.sub_viewport = c.on;
        double x = c.x, y = c.y;
        cam.map_to_sub_viewport(x, y);
        EXPECT_DOUBLE_EQ(x, c.want_x) << c.on << " " << c.x;
        EXPECT_DOUBLE_EQ(y, c.want_y) << c.on << " " << c.y;
    }

    // The record form of the sphere test agrees with the centre and radius form.
    cam.clip_far_perspective = 50;
    cam.clip_close_perspective = 0.04f;
    cam.update_view(0);
    const FLOAT32 near_one[4] = {0, 0, 0, 0.1f}, far_one[4] = {0, 0, 3.33f - 50 - 1.2f, 1};
    EXPECT_TRUE(cam.is_sphere_visible(near_one));
    EXPECT_FALSE(cam.is_sphere_visible(far_one));

    // The pop gives the model-view back and marks the after-transform state dirty.
    GOL::set_matrix_mode_modelview();
    const INT32 depth = GOL::matrix_stack_depth();
    const FLOAT32 before = GOL::matrix_modelview[12];
    cam.push_matrix();
    EXPECT_EQ(GOL::matrix_stack_depth(), depth + 1);
    GOL::matrix_modelview[12] = before + 5;
    cam.dirty = false;
    cam.pop_matrix();
    EXPECT_EQ(GOL::matrix_stack_depth(), depth);
    EXPECT_FLOAT_EQ(GOL::matrix_modelview[12], before);
    EXPECT_TRUE(cam.dirty);
}

// The camera gizmo: wire-frame rulers and body (its front faces, then its
// back faces), its number when it has one and the cross on its target; the
// polygon modes, the culling and the matrices are as before afterwards.
TEST_F(Camera, GizmoDrawsItsPartsAndGivesTheStateBack)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::reset_state();
    c_quorvelcam cam;
    cam.update_view(0);
    GOL::set_matrix_mode_modelview();
    const INT32 depth = GOL::matrix_stack_depth();
    FLOAT32 before[16];
    std::memcpy(before, GOL::matrix_modelview, sizeof before);
    const bool culled_before = qgl::glIsEnabled(GL_CULL_FACE);
    std::uint64_t calls[2] = {};
    for (INT32 index : {-1, 7}) {
        gl_counting_scope count;
        cam.draw_gizmo(index);
        EXPECT_EQ(count(entry::glCullFace), 2u) << index;  // back faces culled, then front faces
        calls[index < 0 ? 0 : 1] = qgl::total_calls();
        GLint modes[2] = {};
        qgl::glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(modes[0], GL_FILL);
        EXPECT_EQ(modes[1], GL_FILL);
        EXPECT_EQ(static_cast<bool>(qgl::glIsEnabled(GL_CULL_FACE)), culled_before);
        EXPECT_EQ(GOL::state_cache.cull_face, culled_before);
        EXPECT_EQ(GOL::matrix_stack_depth(), depth);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(GOL::matrix_modelview[i], before[i]) << i;
    }
    EXPECT_GT(calls[1], calls[0]) << "the number is drawn only when the camera has one";
}

// Looking at a sun of the current lights, the camera frames the light's
// shadow box orthographically from the light's side; another light type,
// or the centre, changes nothing.
TEST_F(Camera, LookAtASunFramesItsShadowBox)
{
    c_lights lights;
    render_node_ptrs(render_node_kind::lights).current = &lights;
    c_light& sun = *lights.lights[0];
    for (INT32 i = 0; i < 3; ++i) {
        sun.shadow_bbox_min[i] = i == 0 ? 1.f : -1.f;
        sun.shadow_bbox_max[i] = i == 0 ? 3.f : 1.f;
    }
    sun.position[0] = 0, sun.position[1] = 5, sun.position[2] = 0;
    struct sun_case {
        INT32 target, type;
        bool framed;
    };
    const FLOAT32 h = 2 * std::sqrt(3.f);
    for (const sun_case& c : {sun_case{1, 0, true}, sun_case{1, 1, false}, sun_case{0, 0, false}}) {
        c_quorvelcam cam;
        cam.lookat = true;
        cam.lookat_target = c.target;
        sun.type = c.type;
        cam.prepare();
        SCOPED_TRACE(testing::Message() << "target " << c.target << " type " << c.type);
        if (c.framed) {
            EXPECT_NEAR(cam.ortho_size, h, 1e-5);
            EXPECT_NEAR(cam.center[0], 2, 1e-6);
            EXPECT_NEAR(cam.center[1], 0, 1e-6);
            EXPECT_NEAR(cam.position[0], 2, 1e-6);
            EXPECT_NEAR(cam.position[1], h * 0.5f + 0.04f, 1e-5);
            EXPECT_NEAR(cam.clip_far_ortho, h + 0.04f, 1e-5);
            EXPECT_NEAR(cam.clip_close_ortho, 0.04f, 1e-6);
            EXPECT_NEAR(cam.lookat_to[0], 2, 1e-6);
            EXPECT_NEAR(cam.lookat_eye[1], h * 0.5f + 0.04f, 1e-5);
        } else {
            EXPECT_EQ(cam.ortho_size, 8.f);
            EXPECT_EQ(cam.center[0], 0.f);
            EXPECT_EQ(cam.clip_close_ortho, -15.f);
        }
    }
    render_node_ptrs(render_node_kind::lights).current = nullptr;
}
