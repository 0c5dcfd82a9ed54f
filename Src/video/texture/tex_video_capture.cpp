// The camera side of the video texture: the kind chosen by "capture_type",
// its camera made, opened, run, stopped and closed from the texture's
// parameters once per frame, its streams bound to the slots, and the
// user-interface objects of the kinds kept with the texture's files.
// View thread only; a camera's own thread reaches the texture only through
// its stream's ring.
#include "base/fname_stack.h"
#include "base/print.h"
#include "base/spy.h"
#include "capture/capture.h"
#include "capture/capture_display.h"
#include "capture/capture_dshow.h"
#include "capture/capture_vfw.h"
#include "capture/ds_cap_ui.h"
#include "capture/capture_duo3d.h"
#include "capture/censys.h"
#include "capture/censys_ui.h"
#include "capture/ps3_eye.h"
#include "capture/triclops.h"
#include "capture/capture_flycap2.h"
#include "capture/duo3d_ui.h"
#include "capture/capture_flycapture.h"
#include "capture/capture_realsense.h"
#include "capture/flycap2_ui.h"
#include "capture/flycap_ui.h"
#include "capture/realsense_ui.h"
#include "object/factory.h"
#include "video/stream/image_flux_buffer.h"
#include "video/texture/tex_video.h"

namespace {

constexpr UINT32 RANGE_COLOR_CAPTURE = 0xFF2080FFu;

enum capture_kind : INT32 {
    KIND_DIRECTSHOW = 1,
    KIND_REALSENSE = 2,
    KIND_KINECT = 3,
    KIND_DISPLAY = 4,
    KIND_VFW = 5,
    KIND_DUO3D = 6,
    KIND_PS3_EYE = 9,
    KIND_FLYCAPTURE2 = 10,
    KIND_TRICLOPS = 11,
    KIND_CENSYS = 12,
    KIND_FLYCAPTURE = 13,
};

}  // namespace

INT32 c_tex_video::capture_count()
{
    const INT32 industrial = industrial_count();
    if (industrial >= 0)
        return industrial;
    switch (capture_type) {
    case KIND_DISPLAY: return 1;
    // Bound and counted here, the first time a texture chooses the kind;
    // its camera is made whatever the count.
    case KIND_DUO3D: c_capture_duo3d::do_enum(); return 1;
    case KIND_REALSENSE: return c_capture_realsense::do_enum();
    case KIND_FLYCAPTURE2: return c_capture_flycap2::do_enum();
    case KIND_FLYCAPTURE: return c_capture_flycapture::do_enum();
    case KIND_TRICLOPS: return triclops_search ? c_capture_triclops::do_enum() : 0;
    case KIND_CENSYS: return c_capture_censys::do_enum();
    case KIND_PS3_EYE: return c_capture_ps3_eye::do_enum();
    case KIND_DIRECTSHOW: return c_capture_dshow::do_enum();
    case KIND_VFW: return c_capture_vfw::do_enum();
    default:
        // The other kinds have no device on this platform: their cameras
        // are never made.
        return 0;
    }
}

void c_tex_video::capture_new()
{
    if (capture_type != capture_enum_type) {
        capture_enum_count = capture_count();
        capture_enum_type = capture_type;
    }
    const INT32 count = capture_enum_count;
    if (capture_type == KIND_DISPLAY && count > 0) {
        c_capture_display* display = new c_capture_display();
        display->ui = display_ui;
        camera = display;
    } else if (capture_type == KIND_DIRECTSHOW && count > 0) {
        c_capture_dshow* dshow = new c_capture_dshow();
        dshow->ui = ds_ui;
        if (ds_ui != nullptr)
            ds_ui->capture = dshow;
        camera = dshow;
    } else if (capture_type == KIND_VFW && count > 0) {
        camera = new c_capture_vfw();
    } else if (capture_type == KIND_DUO3D) {
        // Made whatever the count: its open fails without a camera.
        c_capture_duo3d* duo3d = new c_capture_duo3d();
        duo3d->ui = duo3d_ui;
        camera = duo3d;
    } else if (capture_type == KIND_REALSENSE && count > 0) {
        c_capture_realsense* realsense = new c_capture_realsense();
        realsense->ui = realsense_ui;
        camera = realsense;
    } else if (capture_type == KIND_FLYCAPTURE2 && count > 0) {
        if (flycap2_ui == nullptr)
            flycap2_ui = c_obj_ui::obj_new<c_flycap2_ui>(this);
        c_capture_flycap2* flycap2 = new c_capture_flycap2();
        flycap2->ui = flycap2_ui;
        camera = flycap2;
    } else if (capture_type == KIND_TRICLOPS && triclops_search) {
        if (count > 0) {
            print_good_news("found a triclops compatible camera");
            if (triclops_ui == nullptr)
                triclops_ui = c_obj_ui::obj_new<c_triclops_ui>(this);
            c_capture_triclops* triclops = new c_capture_triclops();
            triclops->ui = triclops_ui;
            triclops_ui->serial_number = triclops->serial_number;
            camera = triclops;
        } else {
            print_error("No triclops camera found stop trying");
            triclops_search = false;
        }
    } else if (capture_type == KIND_CENSYS && count > 0) {
        if (censys_ui == nullptr)
            censys_ui = c_obj_ui::obj_new<c_censys_ui>(this);
        c_capture_censys* censys = new c_capture_censys();
        censys->ui = censys_ui;
        camera = censys;
    } else if (capture_type == KIND_FLYCAPTURE && count > 0) {
        if (flycap_ui == nullptr)
            flycap_ui = c_obj_ui::obj_new<c_flycap_ui>(this);
        c_capture_flycapture* flycap = new c_capture_flycapture();
        flycap->ui = flycap_ui;
        camera = flycap;
    }
    if (camera == nullptr && count > 0)
        camera = industrial_new();
    if (camera == nullptr)
        camera = kinect_new();
    if (camera != nullptr) {
        capture_last_type = capture_type;
        capture_apply_settings(camera);
    }
}

void c_tex_video::capture_apply_settings(c_capture* cam)
{
    cam->set_force_default(capture_force_default);
    cam->set_frame_rate_force(capture_frame_rate_force);
    switch (capture_size) {
    case 1: cam->set_size(720, 576); break;
    case 2: cam->set_size(720, 480); break;
    case 3: cam->set_size(1280, 720); break;
    case 4: cam->set_size(1920, 1080); break;
    default: cam->set_size(capture_size_x, capture_size_y); break;
    }
    cam->_desired_format = capture_format;
    cam->set_crossbar(capture_crossbar_index);
    if (c_capture_vfw* vfw = dynamic_cast<c_capture_vfw*>(cam)) {
        vfw->force_rgb = capture_force_rgb_on_vfw;
        // Its mode is fixed at open: a stream with "capture_streamed", else a
        // grab per update.
        if (!vfw->b_open)
            vfw->b_stream_mode = capture_streamed;
    }
}

void c_tex_video::capture_streams_update()
{
    if (camera == nullptr)
        return;
    INT32 n = camera->get_flux_nb();
    if (n > SLOT_NB)
        n = SLOT_NB;
    image_flux_nb = n;
    for (INT32 i = 1; i < n; i++) {
        flux[i] = camera->get_flux(i);
        if (flux[i] == nullptr)
            continue;
        flux_bind[i] = camera->get_flux_bind(i);
        flux_on_cpu[i] = camera->get_flux_cpu(i);
        flux_to_texture[i] = camera->get_flux_gpu(i);
        flux[i]->set_tex_video(this);
        flux[i]->_flip_horizontal = flip_horizontal;
        flux[i]->_flip_vertical = flip_vertical;
    }
}

void c_tex_video::capture_delete()
{
    if (camera == nullptr)
        return;
    camera->close_specific();
    if (ds_ui != nullptr && ds_ui->capture == camera)
        ds_ui->capture = nullptr;
    for (c_image_flux*& f : flux)
        if (f == camera)
            f = nullptr;
    flux[1] = flux[2] = nullptr;
    delete camera;
    camera = nullptr;
}

void c_tex_video::update_capture()
{
    PUSH_RANGE_DIRECT("Video:capture", RANGE_COLOR_CAPTURE);
    if (camera != nullptr) {
        if (capture_type != capture_last_type)
            capture_delete();
        else if (capture_device_index != capture_last_device || capture_crossbar_index != capture_last_crossbar)
            camera->close_specific();
    }
    if (capture_enum_trig) {
        // The display grabber counts its monitors when it opens.
        if (capture_type != KIND_DISPLAY) {
            // The uEye and JAI kinds enumerate again; their count is then read.
            industrial_enum();
            capture_enum_count = capture_count();
            capture_enum_type = capture_type;
        }
        capture_enum_trig = false;
    }
    if (camera == nullptr)
        capture_new();
    if (camera == nullptr) {
        capture_opened = false;
        capture_running = false;
        POP_RANGE_DIRECT();
        return;
    }
    capture_streams_update();
    capture_device_count = camera->get_device_nb();
    bind_flux(camera, capture_format);
    capture_verbose_set(capture_verbose_wanted);
    camera->set_preview(capture_preview);
    const bool id_kind =
        capture_type == KIND_DIRECTSHOW || capture_type == KIND_REALSENSE || capture_type == KIND_KINECT;
    const o_str* id_asked = id_kind && capture_device_id_use ? &capture_device_id_asked : nullptr;
    if (capture_open && !camera->b_open) {
        if (c_capture::open(camera, capture_device_index, capture_frame_rate, id_asked)) {
            camera->_opened = true;
            if (camera->device_id.len > 0)
                capture_device_id = camera->device_id;
            capture_last_device = capture_device_index;
            capture_last_crossbar = capture_crossbar_index;
        } else if (!capture_run_forced) {
            capture_open = false;
        }
    } else if (!capture_open && camera->b_open) {
        camera->close_specific();
    }
    capture_opened = camera->b_open;
    if (capture_opened) {
        capture_apply_settings(camera);
        if (capture_run && !camera->b_running) {
            if (!camera->run(capture_streamed))
                capture_run = capture_run_forced;
        } else if (!capture_run && camera->b_running) {
            camera->stop();
        }
    }
    PUSH_RANGE_DIRECT("_cap->update", RANGE_COLOR_CAPTURE);
    camera->update();
    POP_RANGE_DIRECT();
    if (ds_ui != nullptr && ds_ui->capture == camera)
        ds_ui->update();
    video_name = camera->_name;
    capture_running = camera->b_running;
    if (camera->b_running) {
        flux[0] = camera;
        capture_device_name = flux[0]->_name;
        source_format = camera->_format_src.load();
        for (INT32 i = 0; i < SLOT_NB; i++) {
            if (i > 0 && (i >= image_flux_nb || flux[i] == nullptr))
                continue;
            const INT32 index = flux[i]->get_image_index();
            if (index != flux_image_index[i]) {
                flux_image_index[i] = index;
                flux_new[i] = true;
            }
        }
        capture_dropped_frames = camera->dropped_frames;
    }
    capture_crossbar_name = camera->get_crossbar_name();
    POP_RANGE_DIRECT();
}

INT32 c_tex_video::load_do_after(C_PCHAR fname)
{
    o_str* base = fname_stack_push(fname);
    base->cut_ext();
    c_obj_ui* ds = ds_ui;
    load_sub_obj(&ds, c_ds_cap_ui::get_factory(), base->c_str());
    ds_ui = static_cast<c_ds_cap_ui*>(ds);
    if (c_capture_dshow* dshow = dynamic_cast<c_capture_dshow*>(camera)) {
        dshow->ui = ds_ui;
        if (ds_ui != nullptr)
            ds_ui->capture = dshow;
    }
    c_obj_ui* ui = display_ui;
    load_sub_obj(&ui, c_cap_display_ui::get_factory(), base->c_str());
    display_ui = static_cast<c_cap_display_ui*>(ui);
    if (c_capture_display* display = dynamic_cast<c_capture_display*>(camera))
        display->ui = display_ui;
    industrial_ui_load(base->c_str());
    // The camera kinds' settings, each from its own file when there is one.
    ui = duo3d_ui;
    load_sub_obj(&ui, c_capture_duo3d_ui::get_factory(), base->c_str());
    duo3d_ui = static_cast<c_capture_duo3d_ui*>(ui);
    if (c_capture_duo3d* duo3d = dynamic_cast<c_capture_duo3d*>(camera))
        duo3d->ui = duo3d_ui;
    ui = realsense_ui;
    load_sub_obj(&ui, c_realsense_ui::get_factory(), base->c_str());
    realsense_ui = static_cast<c_realsense_ui*>(ui);
    ui = flycap2_ui;
    load_sub_obj(&ui, c_flycap2_ui::get_factory(), base->c_str());
    flycap2_ui = static_cast<c_flycap2_ui*>(ui);
    ui = flycap_ui;
    load_sub_obj(&ui, c_flycap_ui::get_factory(), base->c_str());
    flycap_ui = static_cast<c_flycap_ui*>(ui);
    ui = censys_ui;
    load_sub_obj(&ui, c_censys_ui::get_factory(), base->c_str());
    censys_ui = static_cast<c_censys_ui*>(ui);
    if (c_capture_censys* censys = dynamic_cast<c_capture_censys*>(camera))
        censys->ui = censys_ui;
    if (c_capture_realsense* realsense = dynamic_cast<c_capture_realsense*>(camera))
        realsense->ui = realsense_ui;
    if (c_capture_flycap2* flycap2 = dynamic_cast<c_capture_flycap2*>(camera))
        flycap2->ui = flycap2_ui;
    if (c_capture_flycapture* flycap = dynamic_cast<c_capture_flycapture*>(camera))
        flycap->ui = flycap_ui;
    fname_stack_pop();
    return 0;
}

INT32 c_tex_video::save_do_after(C_PCHAR fname)
{
    o_str* base = fname_stack_push(fname);
    base->cut_ext();
    if (ds_ui != nullptr)
        c_obj_ui::save_to_file(ds_ui, base->c_str(), c_ds_cap_ui::get_factory()->short_name.c_str());
    if (display_ui != nullptr)
        c_obj_ui::save_to_file(display_ui, base->c_str(), c_cap_display_ui::get_factory()->short_name.c_str());
    industrial_ui_save(base->c_str());
    if (duo3d_ui != nullptr)
        c_obj_ui::save_to_file(duo3d_ui, base->c_str(), c_capture_duo3d_ui::get_factory()->short_name.c_str());
    if (realsense_ui != nullptr)
        c_obj_ui::save_to_file(realsense_ui, base->c_str(), c_realsense_ui::get_factory()->short_name.c_str());
    if (flycap2_ui != nullptr)
        c_obj_ui::save_to_file(flycap2_ui, base->c_str(), c_flycap2_ui::get_factory()->short_name.c_str());
    if (censys_ui != nullptr)
        c_obj_ui::save_to_file(censys_ui, base->c_str(), c_censys_ui::get_factory()->short_name.c_str());
    if (flycap_ui != nullptr)
        c_obj_ui::save_to_file(flycap_ui, base->c_str(), c_flycap_ui::get_factory()->short_name.c_str());
    fname_stack_pop();
    return 0;
}
