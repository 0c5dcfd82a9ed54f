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
#include "render/camera.h"
#include "render/frame_pass.h"
#include "tree/cameras.h"
#include "tree/layer.h"
#include "tree/trax_sources.h"
#include "tree/tree_plug.h"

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
