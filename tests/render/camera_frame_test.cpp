// A camera's view and projection computed for another part (prepare, then
// the projection and the view, the same as the camera's own update), the
// camera frame it pushes for the side views, and the mapping node's eye
// planes taken in that frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"
#include "object/object_model_fixture.h"
#include "render/camera.h"
#include "render/camera_nodes.h"
#include "render/map.h"
// After the object headers: the X headers define None and Bool.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

class CameraFrame : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        camera_link = camera_links{};
        std::memcpy(saved_viewport_, GOL::viewport_shadow, sizeof saved_viewport_);
        GOL::viewport_shadow[0] = 0;
        GOL::viewport_shadow[1] = 0;
        GOL::viewport_shadow[2] = 200;
        GOL::viewport_shadow[3] = 100;
        c_master_camera::global = c_master_camera::globals{};
        saved_cur_ = c_quorvelcam::cur;
    }
    void TearDown() override
    {
        c_quorvelcam::cur = saved_cur_;
        std::memcpy(GOL::viewport_shadow, saved_viewport_, sizeof saved_viewport_);
        object_model_test::TearDown();
    }
    static void expect_same(const FLOAT32* a, const FLOAT32* b, const char* what)
    {
        for (INT32 i = 0; i < 16; i++)
            EXPECT_FLOAT_EQ(a[i], b[i]) << what << " element " << i;
    }

private:
    INT32 saved_viewport_[4] = {};
    c_quorvelcam* saved_cur_ = nullptr;
};

// A camera set up for one case.
void set_up(c_quorvelcam& cam, INT32 k)
{
    switch (k) {
    case 0: break;  // the start values
    case 1:
        cam.perspective = false;
        cam.ortho_size = 6;
        break;
    case 2:
        cam.lookat = true;
        cam.position[0] = 2, cam.position[1] = 1, cam.position[2] = 4;
        cam.center[0] = 0.5f;
        break;
    case 3:
        cam.rot[1] = 0.125f;
        cam.tra[0] = 1, cam.tra[2] = -7;
        cam.sca_factor = 2;
        cam.focal = 75;
        break;
    default: break;
    }
}

}  // namespace

TEST_F(CameraFrame, ViewAndProjectionForAnotherPartAreTheCamerasOwn)
{
    const char* const names[] = {"start values", "orthographic", "look-at", "orbit moved and scaled"};
    for (INT32 k = 0; k < 4; k++) {
        SCOPED_TRACE(names[k]);
        // The same rows on two cameras: one computes as its update does, the
        // other for another part.
        c_quorvelcam own, other;
        set_up(own, k);
        set_up(other, k);
        own.prepare();
        own.compute_matrices(0);
        FLOAT32 view[16] = {}, proj[16] = {};
        other.compute_view_and_projection(view, proj);
        expect_same(view, own.block.view, "view");
        expect_same(proj, own.block.proj, "projection");
        // prepare ran: the derived scale is the rows'.
        EXPECT_FLOAT_EQ(other.s_eff[0], own.s_eff[0]);
        // Without a projection asked only the view is written.
        FLOAT32 view_only[16] = {};
        c_quorvelcam third;
        set_up(third, k);
        third.compute_view_and_projection(view_only, nullptr);
        expect_same(view_only, own.block.view, "view alone");
    }
}

TEST_F(CameraFrame, PushedFrameIsTheIdentityForTheMainViewAndTheCameraForSideViews)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_quorvelcam cam;
    cam.tra[0] = 3;
    cam.prepare();
    cam.compute_matrices(0);
    const FLOAT32 start[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    const FLOAT32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const struct {
        INT32 view_type;
        const FLOAT32* loaded;
    } cases[] = {{0, identity}, {1, cam.cam_to_world_m}, {2, cam.cam_to_world_m},
                 {4, cam.cam_to_world_m}, {3, start}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.view_type);
        GOL::set_matrix_mode_modelview();
        qgl::glLoadMatrixf(start);
        std::memcpy(GOL::matrix_modelview, start, sizeof start);
        const INT32 depth = GOL::matrix_stack_depth();
        cam.view_type = k.view_type;
        cam.push_camera_frame();
        EXPECT_EQ(GOL::matrix_stack_depth(), depth + 1);
        FLOAT32 gl[16] = {};
        qgl::glGetFloatv(GL_MODELVIEW_MATRIX, gl);
        expect_same(gl, k.loaded, "GL model-view");
        expect_same(GOL::matrix_modelview, k.loaded, "shadow");
        GOL::pop_matrix_gl();
        qgl::glGetFloatv(GL_MODELVIEW_MATRIX, gl);
        expect_same(gl, start, "after the pop");
    }
    // The side views' frame is the camera's own place, not the identity.
    EXPECT_FLOAT_EQ(cam.cam_to_world_m[12], -3);
}

// EYE planes are given in the current camera's frame: for the main view the
// identity, whatever the camera's view and the model-view in force.
TEST_F(CameraFrame, EyeMappingPlanesDoNotDependOnTheCamerasView)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const bool saved_allow = GOL::texture_allow;
    GOL::texture_allow = true;
    GOL::texture_unit_cur = &GOL::texture_unit_states[0];
    c_map map;
    map.tex_use = 2;
    map.tex_implicit = false;
    map.tex_mode = 1;  // EYE
    map.tex_axe = 2;
    map.update();
    FLOAT32 planes[2][4] = {};
    for (INT32 k = 0; k < 2; k++) {
        c_quorvelcam cam;
        cam.rot[1] = k == 0 ? 0.f : 0.25f;
        cam.tra[2] = k == 0 ? -3.f : -9.f;
        cam.prepare();
        cam.compute_matrices(0);
        cam.view_type = 0;
        c_quorvelcam::cur = &cam;
        GOL::set_matrix_mode_modelview();
        qgl::glLoadMatrixf(cam.block.view);
        std::memcpy(GOL::matrix_modelview, cam.block.view, sizeof cam.block.view);
        map.draw();
        // Read straight from GL: the layer itself never reads planes back.
        ::glGetTexGenfv(GL_S, GL_EYE_PLANE, planes[k]);
        c_quorvelcam::cur = nullptr;
    }
    for (INT32 i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(planes[0][i], planes[1][i]) << i;
    // The plane holds the mapping's extent: not all zero.
    EXPECT_NE(planes[0][0] * planes[0][0] + planes[0][1] * planes[0][1] + planes[0][2] * planes[0][2], 0.f);
    qgl::glDisable(GL_TEXTURE_2D);
    for (GLenum c : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R})
        qgl::glDisable(c);
    GOL::texture_unit_state& unit = GOL::texture_unit_states[0];
    unit.enabled = GOL::TEXTURE_TARGET_NONE;
    unit.gen_s = unit.gen_t = unit.gen_r = unit.gen_q = 0;
    GOL::texture_allow = saved_allow;
}

// A projector mapping from a camera that is not the current one takes that
// camera's view as the camera computes it for another part (its rows
// prepared first): the texture matrix is T(0.5) S(0.5) V.
TEST_F(CameraFrame, ProjectorMappingFromAnotherCameraTakesItsComputedView)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const bool saved_allow = GOL::texture_allow;
    GOL::texture_allow = true;
    GOL::texture_unit_cur = &GOL::texture_unit_states[0];
    c_map map;
    map.tex_use = 2;
    map.tex_implicit = false;
    map.tex_mode = 6;  // CAMERA_MODELVIEW
    map.camera_use = 1;  // BY_NAME
    map.camera_name_symbo.set("projector");
    auto* cam = new c_quorvelcam();
    cam->_name_symbo.set("projector");
    cam->place_under(&map);
    cam->rot[1] = 0.125f;
    cam->tra[0] = 1.5f, cam->tra[2] = -6;
    c_quorvelcam twin;
    twin.rot[1] = 0.125f;
    twin.tra[0] = 1.5f, twin.tra[2] = -6;
    FLOAT32 view[16] = {};
    twin.compute_view_and_projection(view, nullptr);
    c_quorvelcam::cur = nullptr;
    map.update();
    map.draw();
    // T(0.5, 0.5, 0.5) S(0.5, 0.5, 0.5) V, column-major.
    FLOAT32 expected[16];
    for (INT32 col = 0; col < 4; col++)
        for (INT32 row = 0; row < 4; row++) {
            const FLOAT32 v = view[4 * col + row];
            expected[4 * col + row] = row < 3 ? 0.5f * v + 0.5f * view[4 * col + 3] : v;
        }
    expect_same(GOL::matrix_texture, expected, "texture matrix");
    FLOAT32 gl[16] = {};
    qgl::glGetFloatv(GL_TEXTURE_MATRIX, gl);
    expect_same(gl, expected, "GL texture matrix");
    // The derived values are the camera's rows, prepared.
    EXPECT_FLOAT_EQ(cam->t_eff[0], 1.5f);
    GOL::set_matrix_mode_texture();
    GOL::load_identity();
    GOL::set_matrix_mode_modelview();
    qgl::glDisable(GL_TEXTURE_2D);
    for (GLenum c : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R})
        qgl::glDisable(c);
    GOL::texture_unit_state& unit = GOL::texture_unit_states[0];
    unit.enabled = GOL::TEXTURE_TARGET_NONE;
    unit.gen_s = unit.gen_t = unit.gen_r = unit.gen_q = 0;
    GOL::texture_allow = saved_allow;
    delete cam;  // before the mapping it is placed under
}
