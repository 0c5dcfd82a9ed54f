// The view camera plugged into the tree and the frame: the hooks the
// layers groups, the layers and the frame's captions reach it through, and
// the captions written on the current camera's view (or the error without
// one).
#include <gtest/gtest.h>

#include <string>

#include "base/print_probe.h"
#include "bdd/transfo.h"
#include "draw/text.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "render/camera.h"
#include "render/camera_nodes.h"
#include "render/frame_pass.h"
#include "tree/cameras.h"
#include "tree/layer.h"
#include "tree/module.h"
#include "tree/trax_sources.h"
#include "tree/tree_plug.h"
#include "tree/viewport.h"
#include "gol/core/gol_stack.h"
// After the tree headers: the X headers define None and Bool.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

class CameraPlug : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_render = render_service;
        saved_camera = camera_service;
        saved_layer = layer_service;
        saved_link = camera_link;
        saved_gizmo = camera_gizmo_draw;
        saved_transfo = transfo_service;
        saved_trax = trax_source_service;
        camera_plug();
    }
    void TearDown() override
    {
        render_service = saved_render;
        camera_service = saved_camera;
        layer_service = saved_layer;
        camera_link = saved_link;
        camera_gizmo_draw = saved_gizmo;
        transfo_service = saved_transfo;
        trax_source_service = saved_trax;
        c_quorvelcam::cur = nullptr;
        c_module::cur = nullptr;
        c_master_camera::global = c_master_camera::globals{};
        object_model_test::TearDown();
    }
    render_services saved_render;
    camera_services saved_camera;
    layer_services saved_layer;
    camera_links saved_link;
    void (*saved_gizmo)(c_obj_ui*, INT32) = nullptr;
    transfo_services saved_transfo;
    trax_source_services saved_trax;
};

}  // namespace

TEST_F(CameraPlug, GroupsAndLayersReachTheCamera)
{
    c_quorvelcam cam;
    ASSERT_NE(camera_service.update, nullptr);
    EXPECT_EQ(camera_service.current(), nullptr);
    camera_service.update(&cam, 0);
    EXPECT_EQ(camera_service.current(), &cam);
    EXPECT_EQ(c_quorvelcam::cur, &cam);
    EXPECT_TRUE(camera_service.axe_visible(&cam));
    cam.axe_visible = false;
    EXPECT_FALSE(camera_service.axe_visible(&cam));
    camera_service.set_current(nullptr);
    EXPECT_EQ(c_quorvelcam::cur, nullptr);
    camera_service.switch_to(&cam);
    EXPECT_EQ(c_quorvelcam::cur, &cam);
    // The layer's matrix hand-over flag is the camera's own.
    EXPECT_EQ(layer_service.camera_matrix_changed(&cam), &cam.dirty);
    EXPECT_NE(render_service.cameras_draw_gizmos, nullptr);
    EXPECT_NE(camera_gizmo_draw, nullptr);
    // An object of another class is no camera.
    c_cameras other;
    EXPECT_FALSE(camera_service.axe_visible(&other));
    EXPECT_EQ(layer_service.camera_matrix_changed(&other), nullptr);
}

TEST_F(CameraPlug, ViewCaptionsOnTheCurrentCamera)
{
    text_record_sink sink;
    text_sink* previous = text_set_sink(&sink);
    c_quorvelcam cam;
    c_quorvelcam::cur = &cam;
    {
        print_probe probe;
        // Each caption is one text run of its own.
        for (const char* name : {"Right", "Top", "Front"}) {
            const INT32 begins = sink.begin_count;
            render_view_caption(name);
            EXPECT_EQ(sink.begin_count, begins + 1);
            std::string drawn;
            for (const text_line_record& line : sink.lines)
                drawn += line.text();
            EXPECT_EQ(drawn, name);
        }
        EXPECT_EQ(probe.count("No cur Cam"), 0);
    }
    c_quorvelcam::cur = nullptr;
    sink.lines.clear();
    print_probe probe;
    render_view_caption("Right");
    EXPECT_EQ(probe.count("render_view_caption() No cur Cam"), 1);
    EXPECT_TRUE(sink.lines.empty() || sink.lines.back().text().empty());
    text_set_sink(previous);
}

TEST_F(CameraPlug, BillboardsAndTraxsReadTheCurrentEye)
{
    // Both readers of the eye take the current camera's last matrices.
    ASSERT_NE(transfo_service.camera_position, nullptr);
    ASSERT_NE(trax_source_service.camera_position, nullptr);
    FLOAT32 xyz[3] = {9, 9, 9};
    EXPECT_FALSE(transfo_service.camera_position(xyz)) << "no current camera";
    c_quorvelcam cam;
    cam.block.position[0] = 1.5f;
    cam.block.position[1] = -2;
    cam.block.position[2] = 3.33f;
    c_quorvelcam::cur = &cam;
    for (auto reader : {transfo_service.camera_position, trax_source_service.camera_position}) {
        FLOAT32 eye[3] = {0, 0, 0};
        ASSERT_TRUE(reader(eye));
        EXPECT_EQ(eye[0], 1.5f);
        EXPECT_EQ(eye[1], -2.f);
        EXPECT_EQ(eye[2], 3.33f);
    }
    c_quorvelcam::cur = nullptr;
}

// The view takes the master camera's global scale times the current
// module's own and the global angles plus the module's; without a current
// module the master camera's alone.
TEST_F(CameraPlug, CurrentModuleSharesTheGlobalView)
{
    c_master_camera master;
    master._params.get_param_by_name("global_scale_x")->set_value_num_from_double(2);
    c_quorvelcam cam;
    cam.tra[2] = 0;
    cam.prepare();
    auto* module = new c_module;
    const struct {
        bool current;
        FLOAT32 scale_x, yaw, want_x, want_y;
    } rows[] = {
        {false, 3, 0.5f, 2, 1},  // no current module: its rows are not read
        {true, 3, 0, 6, 1},      // 2 x 3
        {true, 1, 0.5f, 2, -1},  // a half turn about X from the module alone
        {true, 0.5f, 0.25f, 1, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "scale " << r.scale_x << " yaw " << r.yaw << (r.current ? "" : " no module"));
        module->_params.get_param_by_name("camera_global_scale_x")->set_value_num_from_double(r.scale_x);
        module->_params.get_param_by_name("camera_global_yaw")->set_value_num_from_double(r.yaw);
        c_module::cur = r.current ? module : nullptr;
        FLOAT32 v[16];
        cam.compute_matrix_view(v);
        EXPECT_NEAR(v[0], r.want_x, 1e-5);
        EXPECT_NEAR(v[5], r.want_y, 1e-5);
    }
    c_module::cur = nullptr;
    delete module;
}

// A camera whose draw_axe is on ends each update with the application grid
// at the application's grid size; off, no grid is drawn.
TEST_F(CameraPlug, DrawAxeEndsTheUpdateWithTheAppGrid)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    static INT32 grid_reads = 0;
    FLOAT32 (*saved_size)() = app_grid_size;
    app_grid_size = [] {
        grid_reads++;
        return 1.f;
    };
    c_quorvelcam cam;
    const INT32 depth = GOL::matrix_stack_depth();
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "draw_axe on" : "draw_axe off");
        grid_reads = 0;
        cam._params.get_param_by_name("draw_axe")->set_value_num_from_double(on ? 1 : 0);
        cam.update_view(0);
        EXPECT_EQ(grid_reads, on ? 1 : 0);
        EXPECT_EQ(GOL::matrix_stack_depth(), depth);
    }
    app_grid_size = saved_size;
}

static c_obj_ui* attached_of(const c_param* p)
{
    return p != nullptr && p->more != nullptr ? p->more->get_attached_obj() : nullptr;
}

// A camera drawing into a part of its viewport makes a viewport object of
// its own the current one: the projection takes the part's aspect, a part
// under a pixel is not valid, and the object goes with the camera.
TEST_F(CameraPlug, SubViewportIsTheCurrentViewportWithItsOwnAspect)
{
    viewports_create();
    viewport_render->set_rect(0, 0, 200, 100);
    c_viewport* const saved_cur = c_viewport::cur;
    auto* cam = new c_quorvelcam;
    cam->focal = 90;
    cam->viewport = 0;  // RENDER
    struct part_case {
        double left, right, bottom, top;
        INT32 want_w, want_h;
        bool valid;
    };
    const part_case cases[] = {
        {0, 0.5, 0, 1, 100, 100, true},    // a square part of a 2:1 viewport
        {0.5, 1, 0.5, 1, 100, 50, true},   // the upper right quarter: 2:1 again
        {0, 0.004, 0, 1, 0, 100, false},   // under a pixel wide
    };
    c_obj_link<c_obj_ui> made;
    for (const part_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.right << " " << c.bottom << " " << c.top);
        cam->sub_viewport = true;
        cam->sub_viewport_left = c.left, cam->sub_viewport_right = c.right;
        cam->sub_viewport_bottom = c.bottom, cam->sub_viewport_top = c.top;
        cam->update_view(0);
        auto* own = dynamic_cast<c_viewport*>(cam->sub_viewport_obj.get());
        ASSERT_NE(own, nullptr);
        if (made.get() != nullptr) {
            EXPECT_EQ(made.get(), own) << "one object, set again";
        }
        made = own;
        EXPECT_EQ(c_viewport::cur, own);
        EXPECT_EQ(own->valid, c.valid);
        EXPECT_EQ(own->size_x, c.want_w);
        EXPECT_EQ(own->size_y, c.want_h);
        if (c.valid) {
            EXPECT_NEAR(cam->block.proj[5] / cam->block.proj[0],
                        static_cast<FLOAT32>(c.want_w) / static_cast<FLOAT32>(c.want_h), 1e-4);
        }
    }
    // Its switch opens the viewport's rows in the list.
    cam->param_update_flags();
    EXPECT_EQ(attached_of(cam->_params.get_param_by_name("sub_viewport")), made.get());
    // Without the part the camera draws into its viewport again.
    cam->sub_viewport = false;
    cam->update_view(0);
    EXPECT_EQ(c_viewport::cur, viewport_render);
    EXPECT_NEAR(cam->block.proj[5] / cam->block.proj[0], 2, 1e-4);
    auto* other = new c_quorvelcam;
    other->param_update_flags();
    EXPECT_EQ(attached_of(other->_params.get_param_by_name("sub_viewport")), nullptr);
    delete other;
    delete cam;
    EXPECT_EQ(made.get(), nullptr) << "the camera's viewport goes with it";
    c_viewport::cur = saved_cur;
    viewports_free();
}
