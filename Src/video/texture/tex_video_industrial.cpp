// The video texture's uEye, JAI and Kinect cameras: their counts, a new camera of
// the chosen kind with its settings object (made before the kind's first
// camera, kept as a child), and those settings objects loaded from and
// saved to the files beside the texture's, so that a show keeps them
// whether or not a camera is there. View thread only.
#include "capture/capture_display.h"
#include "capture/capture_jai.h"
#include "capture/capture_ueye.h"
#include "capture/capture_kinect.h"
#include "capture/ds_cap_ui.h"
#include "capture/jai_ui.h"
#include "capture/kinect_ui.h"
#include "capture/ueye_dll.h"
#include "capture/ueye_ui.h"
#include "object/factory.h"
#include "video/texture/tex_video.h"

namespace {

constexpr INT32 KIND_KINECT = 3;
constexpr INT32 KIND_UEYE = 7;
constexpr INT32 KIND_JAI = 8;

}  // namespace

INT32 c_tex_video::industrial_count()
{
    // The last enumeration's count: a kind without a device is tried every
    // frame, so the enumeration itself (with its messages) runs only at
    // start and when it is asked again.
    switch (capture_type) {
    // The count of the texture's own re-enumeration once there was one:
    // the library's count (get_device_nb) stays the one found at its load.
    case KIND_UEYE: return ueye_enum_count >= 0 ? ueye_enum_count : ueye_camera_nb;
    case KIND_JAI: return jai_camera_nb;
    case KIND_KINECT: return kinect_camera_nb;
    default: return -1;
    }
}

bool c_tex_video::industrial_enum()
{
    switch (capture_type) {
    case KIND_UEYE: ueye_enum_count = c_capture_ueye::do_enum(0); return true;
    case KIND_JAI: c_capture_jai::do_enum(false); return true;
    case KIND_KINECT: c_capture_kinect::do_enum(0); return true;
    default: return false;
    }
}

c_capture* c_tex_video::industrial_new()
{
    if (capture_type == KIND_UEYE) {
        if (ueye_ui == nullptr)
            ueye_ui = c_obj_ui::obj_new<c_ueye_ui>(this);
        if (ueye_ui == nullptr)
            return nullptr;
        c_capture_ueye* cam = new c_capture_ueye();
        cam->ui = ueye_ui;
        return cam;
    }
    if (capture_type == KIND_JAI) {
        if (jai_ui == nullptr)
            jai_ui = c_obj_ui::obj_new<c_jai_ui>(this);
        if (jai_ui == nullptr)
            return nullptr;
        c_capture_jai* cam = new c_capture_jai();
        cam->ui = jai_ui;
        return cam;
    }
    return nullptr;
}

c_capture* c_tex_video::kinect_new()
{
    // The Kinect kind counts its devices itself when it opens (its device
    // count stays 0): the camera is made whatever the last count.
    if (capture_type != KIND_KINECT || kinect_ui == nullptr)
        return nullptr;
    c_capture_kinect* cam = new c_capture_kinect();
    cam->ui = kinect_ui;
    return cam;
}

void c_tex_video::kinect_ui_new()
{
    kinect_ui = c_obj_ui::obj_new<c_kinect_ui>(this);
}

c_obj_ui* c_tex_video::kinect_ui_obj() const
{
    return kinect_ui;
}

void c_tex_video::industrial_ui_rebind()
{
    if (c_capture_ueye* cam = dynamic_cast<c_capture_ueye*>(camera))
        cam->ui = ueye_ui;
    else if (c_capture_jai* cam = dynamic_cast<c_capture_jai*>(camera))
        cam->ui = jai_ui;
    else if (c_capture_kinect* cam = dynamic_cast<c_capture_kinect*>(camera))
        cam->ui = kinect_ui;
}

void c_tex_video::capture_kind_ui_delete()
{
    // Between them, the display's and the DirectShow camera's settings go
    // in the texture's fixed order: ueye, display, kinect, ds_cap, jai.
    delete ueye_ui;
    ueye_ui = nullptr;
    delete display_ui;
    display_ui = nullptr;
    delete kinect_ui;
    kinect_ui = nullptr;
    delete ds_ui;
    ds_ui = nullptr;
    delete jai_ui;
    jai_ui = nullptr;
}
