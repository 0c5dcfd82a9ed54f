// The interface camera as the keys and the mouse see it (mouse.h ui_camera):
// a view of the view camera that is the interface camera, whose values are
// read from the camera's rows and written back where the keys or the mouse
// changed them. View thread only.
#include "app/input/ui_camera_link.h"

#include "app/input/mouse.h"
#include "object/obj_link.h"
#include "render/camera.h"

namespace {

// A plain record of the values last read.
struct camera_values final : ui_camera {
    void rotate_by_angles(FLOAT32, FLOAT32, FLOAT32) override {}
    C_PCHAR description() const override { return ""; }
};

class camera_view final : public ui_camera {
public:
    // Null once the camera is deleted: a change pending for it is dropped,
    // never written to a camera made later at the same place.
    c_obj_link<c_quorvelcam> cam;
    // The values as last read from the camera.
    camera_values last;

    void rotate_by_angles(FLOAT32 x, FLOAT32 y, FLOAT32 z) override
    {
        sync();
        if (cam)
            cam->rotate_by_angles(x, y, z);
    }
    C_PCHAR description() const override { return cam ? cam->make_info_str() : ""; }

    // Pairs of (this value, the value last read, the camera's row).
    template <class F>
    void each(F f)
    {
        for (INT32 i = 0; i < 3; ++i) {
            f(pose.tra[i], last.pose.tra[i], cam->tra[i]);
            f(pose.rot[i], last.pose.rot[i], cam->rot[i]);
            f(fly_pos[i], last.fly_pos[i], cam->m[12 + i]);
        }
        f(pose.ortho_size, last.pose.ortho_size, cam->ortho_size);
        f(pose.perspective, last.pose.perspective, cam->perspective);
        f(pose.focal, last.pose.focal, cam->focal);
        f(clip_close_perspective, last.clip_close_perspective, cam->clip_close_perspective);
        f(clip_far_perspective, last.clip_far_perspective, cam->clip_far_perspective);
        f(clip_close_ortho, last.clip_close_ortho, cam->clip_close_ortho);
        f(clip_far_ortho, last.clip_far_ortho, cam->clip_far_ortho);
        f(drag_scale[0], last.drag_scale[0], cam->sca[0]);
        f(drag_scale[1], last.drag_scale[1], cam->sca[1]);
        f(screen_offset[0], last.screen_offset[0], cam->tra[0]);
        f(screen_offset[1], last.screen_offset[1], cam->tra[1]);
        f(flying, last.flying, cam->flying);
        f(ui_lock, last.ui_lock, cam->ui_lock);
    }

    // Changed values go to the camera, then everything is read again.
    void sync()
    {
        c_quorvelcam* now = c_quorvelcam::ui;
        if (cam != nullptr && cam == now)
            each([](auto& mine, auto& was, auto& row) {
                if (mine != was)
                    row = mine;
            });
        cam = now;
        if (cam == nullptr)
            return;
        each([](auto& mine, auto& was, auto& row) { mine = was = row; });
    }
};

camera_view view;

}  // namespace

void ui_camera_link_plug()
{
    ui_input_service.ui_cam = []() -> ui_camera* {
        view.sync();
        return view.cam ? &view : nullptr;
    };
    camera_link.ui_sync = [] { view.sync(); };
}
