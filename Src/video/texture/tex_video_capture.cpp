// The camera side of the video texture: the kind chosen by "capture_type",
// its camera made, opened, run, stopped and closed from the texture's
// parameters once per frame, its streams bound to the slots, and the
// user-interface objects of the kinds kept with the texture's files.
// View thread only; a camera's own thread reaches the texture only through
// its stream's ring.
#include <type_traits>

#include "base/clock.h"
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
#include "capture/jai_ui.h"
#include "capture/kinect_ui.h"
#include "capture/ueye_ui.h"
#include "object/factory.h"
#include "object/param_file.h"
#include "video/stream/image_flux_buffer.h"
#include "video/texture/tex_video.h"

namespace {

constexpr UINT32 RANGE_COLOR_CAPTURE = 0xFF2080FFu;

// These numbers are compared directly with the capture_type parameter, so renumbering an entry
// changes which camera an existing setting picks. Value 8 has no entry: unless industrial_count
// answers for it, capture_count gives 0.
enum capture_kind : INT32 {
    KIND_DIRECTSHOW = 1,
    KIND_REALSENSE = 2,
    KIND_KINECT = 3,
    KIND_DISPLAY = 4,
    KIND_VFW = 5,
    KIND_DUO3D = 6,
    KIND_UEYE = 7,
    KIND_PS3_EYE = 9,
    KIND_FLYCAPTURE2 = 10,
    KIND_TRICLOPS = 11,
    KIND_CENSYS = 12,
    KIND_FLYCAPTURE = 13,
};

}  // namespace

// The uEye and JAI counts come first because industrial_count answers -1 for other kinds. An
// answer of 0 also ends the search here, so a known kind without devices never reaches the switch.
// For most kinds below, counting runs an enumeration, which is why capture_new keeps the result in
// capture_enum_count.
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
    // Once capture_new has cleared triclops_search, the answer is 0 without asking the library,
    // even when the recount comes from capture_enum_trig.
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

bool c_tex_video::capture_kind_counted(INT32 type)
{
    // The kinds whose count is a listing of the system's video devices,
    // cheap and silent. The vendor kinds count through their libraries,
    // with their own lines, only when chosen and on "capture_enum_trig".
    return type == KIND_DIRECTSHOW || type == KIND_VFW;
}

// Storing the type along with the count matters: capture_new, called later in the same frame, then
// finds capture_type equal to capture_enum_type and does not enumerate a second time.
void c_tex_video::capture_recount()
{
    // The uEye and JAI kinds enumerate again; their count is then read.
    industrial_enum();
    capture_enum_count = capture_count();
    capture_enum_type = capture_type;
    capture_enum_time = program_seconds_since_start();
}

// Works in two steps: settle the device count, then make the object for the kind. A count is
// reused until the type changes or a recount is due. When no branch makes a camera the pointer
// stays null, and update_capture calls again on the next frame. Precondition: camera is null on
// entry, since an old one would be overwritten without being deleted.
void c_tex_video::capture_new()
{
    // A new kind is counted at once. For a listed kind with no device, a count taken at 10.0 s is
    // kept at 11.9 s and taken again at 12.0 s. A kind that had devices is not recounted here.
    if (capture_type != capture_enum_type) {
        capture_enum_count = capture_count();
        capture_enum_type = capture_type;
        capture_enum_time = program_seconds_since_start();
    } else if (capture_enum_count == 0 && capture_kind_counted(capture_type) &&
               program_seconds_since_start() - capture_enum_time >= CAPTURE_RECOUNT_SECONDS) {
        capture_recount();
    }
    // Read after both branches above, so a camera found by this frame's recount is made in this
    // same call.
    const INT32 count = capture_enum_count;
    // Said at each frame without a camera; the print layer counts the
    // repeats.
    if (count <= 0 && capture_kind_counted(capture_type))
        print_bad_news("No %s camera found, looking again every %g s", capture_type_name(capture_type),
                       CAPTURE_RECOUNT_SECONDS);
    if (capture_type == KIND_DISPLAY && count > 0) {
        c_capture_display* display = new c_capture_display();
        display->ui = display_ui;
        camera = display;
    } else if (capture_type == KIND_DIRECTSHOW && count > 0) {
        c_capture_dshow* dshow = new c_capture_dshow();
        dshow->ui = ds_ui;
        // The link goes both ways: the camera reads its settings from ds_ui, and ds_ui->capture
        // tells update_capture and capture_delete which camera the object serves.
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
    } else if (capture_type == KIND_PS3_EYE && count > 0) {
        c_capture_ps3_eye* ps3_eye = new c_capture_ps3_eye();
        ps3_eye->ui = ps3_eye_ui;
        camera = ps3_eye;
    } else if (capture_type == KIND_REALSENSE && count > 0) {
        c_capture_realsense* realsense = new c_capture_realsense();
        realsense->ui = realsense_ui;
        camera = realsense;
    } else if (capture_type == KIND_FLYCAPTURE2 && count > 0) {
        // The settings object is made on first need and then kept, so a later camera of this kind
        // gets the same settings. If it cannot be made, no camera is made either.
        if (flycap2_ui == nullptr)
            flycap2_ui = c_obj_ui::obj_new<c_flycap2_ui>(this);
        if (flycap2_ui != nullptr) {
            c_capture_flycap2* flycap2 = new c_capture_flycap2();
            flycap2->ui = flycap2_ui;
            camera = flycap2;
        }
    } else if (capture_type == KIND_TRICLOPS && triclops_search) {
        if (count > 0) {
            print_good_news("found a triclops compatible camera");
            if (triclops_ui == nullptr)
                triclops_ui = c_obj_ui::obj_new<c_triclops_ui>(this);
            if (triclops_ui != nullptr) {
                c_capture_triclops* triclops = new c_capture_triclops();
                triclops->ui = triclops_ui;
                // The serial number flows from the camera to its settings object here, the reverse
                // of the other settings. update_capture copies it again on later frames.
                triclops_ui->serial_number = triclops->serial_number;
                camera = triclops;
            }
        } else {
            print_error("No triclops camera found stop trying");
            // One empty search ends the attempts: with the flag down, this branch is no longer
            // entered and the error is printed once, not at each frame.
            triclops_search = false;
        }
    } else if (capture_type == KIND_CENSYS && count > 0) {
        if (censys_ui == nullptr)
            censys_ui = c_obj_ui::obj_new<c_censys_ui>(this);
        if (censys_ui != nullptr) {
            c_capture_censys* censys = new c_capture_censys();
            censys->ui = censys_ui;
            camera = censys;
        }
    } else if (capture_type == KIND_FLYCAPTURE && count > 0) {
        if (flycap_ui == nullptr)
            flycap_ui = c_obj_ui::obj_new<c_flycap_ui>(this);
        if (flycap_ui != nullptr) {
            c_capture_flycapture* flycap = new c_capture_flycapture();
            flycap->ui = flycap_ui;
            camera = flycap;
        }
    }
    // Reached with a null camera by the kinds without a branch above, and also by a branch whose
    // settings object could not be made. industrial_new therefore has to look at the kind itself.
    if (camera == nullptr && count > 0)
        camera = industrial_new();
    // No count is tested here because capture_count has no case for KIND_KINECT and gives 0 for
    // it. The call is made for whatever kind is still without a camera, so kinect_new must return
    // null for those that are not its own.
    if (camera == nullptr)
        camera = kinect_new();
    // The settings go in before the first open, so that the camera opens with the wanted size and
    // format. capture_last_type is what later lets update_capture notice a change of kind.
    if (camera != nullptr) {
        capture_last_type = capture_type;
        capture_apply_settings(camera);
    }
}

// Called once when the camera is made and then on each frame while it is open, so the setters
// receive the same values again and again. A change of a parameter reaches an open camera at the
// next update without being tracked here.
void c_tex_video::capture_apply_settings(c_capture* cam)
{
    cam->set_force_default(capture_force_default);
    cam->set_frame_rate_force(capture_frame_rate_force);
    // Choices 1 to 4 are fixed sizes, so 3 gives 1280 x 720. Any other value, 0 included, takes
    // capture_size_x and capture_size_y, which start at 720 x 576.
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
    }
}

// Slot 0 is left alone because it is the camera itself, set by update_capture once the camera
// runs. Streams beyond SLOT_NB are ignored: a camera reporting 5 gives n = 3, and slots 1 and 2
// are filled.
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

// The order matters: the camera is closed while its object and settings object still exist, then
// the pointers to it are cleared, and only then is it deleted. Deleting earlier would leave ds_ui
// or a slot pointing at freed memory. A null camera makes the call do nothing.
void c_tex_video::capture_delete()
{
    if (camera == nullptr)
        return;
    camera->close_specific();
    if (ds_ui != nullptr && ds_ui->capture == camera)
        ds_ui->capture = nullptr;
    // Slot 0 holds the camera only after it has run, and may hold another stream, so it is cleared
    // only on a match. Slots 1 and 2 are cleared without a test.
    for (c_image_flux*& f : flux)
        if (f == camera)
            f = nullptr;
    flux[1] = flux[2] = nullptr;
    delete camera;
    camera = nullptr;
    // The camera's AVI file went with it: a later camera opens its own.
    capture_avi_opened = false;
    capture_avi_recording = false;
    // Without a camera there is no crossbar name to show.
    capture_crossbar_name.clear();
}

// Compares each wish (capture_avi, capture_avi_run) with the state reached and acts only on a
// difference. A failed open or start leaves the state false, so it is tried again at the next
// call. The caller guarantees a camera. The file name and quality are read only at opening, so
// changing them later has no effect on an open file.
void c_tex_video::capture_avi_update()
{
    if (capture_avi != capture_avi_opened) {
        if (capture_avi) {
            capture_avi_opened = camera->avi_open(capture_avi_name, capture_avi_quality);
        } else {
            // Recording stops before the file is closed. With capture_avi_opened then false, the
            // run test below is skipped, so a capture_avi_run left on does not start a recording
            // without a file.
            if (capture_avi_recording) {
                camera->avi_stop();
                capture_avi_recording = false;
            }
            camera->avi_close();
            capture_avi_opened = false;
        }
    }
    if (capture_avi_opened && capture_avi_run != capture_avi_recording) {
        if (capture_avi_run) {
            capture_avi_recording = camera->avi_start();
        } else {
            camera->avi_stop();
            capture_avi_recording = false;
        }
    }
    if (capture_avi_recording) {
        capture_avi_frame_nb = camera->get_avi_frame_nb();
        capture_avi_size_kib = camera->get_avi_size_kib();
    }
}

// Runs in a fixed order: drop or close what no longer fits, count, make the camera, bind its
// streams, open or close, run or stop, update, then publish the read-outs. Doing it this way lets
// a camera be made, opened and started in one frame. Each way out must pop the range pushed at the
// top.
void c_tex_video::update_capture()
{
    PUSH_RANGE_DIRECT("Video:capture", RANGE_COLOR_CAPTURE);
    // A new kind needs another camera class, so the object is deleted. A new device or crossbar
    // only closes it, and the open test below can reopen the same object with the new index.
    if (camera != nullptr) {
        if (capture_type != capture_last_type)
            capture_delete();
        else if (capture_device_index != capture_last_device || capture_crossbar_index != capture_last_crossbar)
            camera->close_specific();
    }
    // Handled before capture_new so that a missing camera is made from the fresh count. The
    // trigger is cleared even for the two kinds that skip the recount, otherwise it would stay on.
    if (capture_enum_trig) {
        // The display grabber counts its monitors when it opens; the DUO3D
        // kind is counted once, when a texture first chooses it.
        if (capture_type != KIND_DISPLAY && capture_type != KIND_DUO3D)
            capture_recount();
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
    if (capture_type == KIND_CENSYS) {
        // Its per-frame work runs twice a frame.
        camera->update();
    } else if (capture_type == KIND_TRICLOPS && triclops_ui != nullptr) {
        if (c_capture_triclops* triclops = dynamic_cast<c_capture_triclops*>(camera))
            triclops_ui->serial_number = triclops->serial_number;
    }
    capture_streams_update();
    capture_device_count = camera->get_device_nb();
    bind_flux(camera, capture_format);
    capture_verbose_set(capture_verbose_wanted);
    camera->set_preview(capture_preview);
    const bool id_kind =
        capture_type == KIND_DIRECTSHOW || capture_type == KIND_REALSENSE || capture_type == KIND_KINECT;
    // A null pointer leaves the choice to capture_device_index. The wanted id is passed only for
    // the three kinds above, and only when capture_device_id_use is on.
    const o_str* id_asked = id_kind && capture_device_id_use ? &capture_device_id_asked : nullptr;
    if (capture_open && !camera->b_open) {
        if (c_capture::open(camera, capture_device_index, capture_frame_rate, id_asked)) {
            camera->_opened = true;
            if (camera->device_id.len > 0)
                capture_device_id = camera->device_id;
            // Recorded only after a successful open. These two values are what the test at the top
            // compares, so a later change of index or crossbar closes the camera.
            capture_last_device = capture_device_index;
            capture_last_crossbar = capture_crossbar_index;
        } else if (!capture_run_forced) {
            // Without capture_run_forced a failed open withdraws the request, and the user must
            // ask again. With it, capture_open stays on and the open is tried at the next frame.
            capture_open = false;
        }
    } else if (!capture_open && camera->b_open) {
        camera->close_specific();
    }
    // Read after the open and close above, so the read-out and the run test that follows see this
    // frame's result.
    capture_opened = camera->b_open;
    if (capture_opened) {
        capture_apply_settings(camera);
        if (capture_run && !camera->b_running) {
            // A failed run sets capture_run to capture_run_forced: forced, the wish stays on and
            // is tried again next frame; otherwise it drops to off.
            if (!camera->run(capture_streamed))
                capture_run = capture_run_forced;
        } else if (!capture_run && camera->b_running) {
            camera->stop();
        }
    }
    PUSH_RANGE_DIRECT("_cap->update", RANGE_COLOR_CAPTURE);
    // Called whether or not the camera runs. It comes before the image indices are read, so a
    // frame delivered by this call is seen in the same update.
    camera->update();
    POP_RANGE_DIRECT();
    if (ds_ui != nullptr && ds_ui->capture == camera)
        ds_ui->update();
    video_name = camera->_name;
    capture_running = camera->b_running;
    if (camera->b_running) {
        flux[0] = camera;
        // The Kinect streams are read a second time, after the open, run and update above, so the
        // slots hold what the camera reports now and not what it reported at the start of the
        // frame.
        if (capture_type == KIND_KINECT)
            capture_streams_update();
        capture_device_name = flux[0]->_name;
        source_format = camera->_format_src.load();
        for (INT32 i = 0; i < SLOT_NB; i++) {
            // Slot 0 was set just above and needs no test. A higher slot can still hold a stream
            // from when the camera had more of them, so the stream count is tested as well as the
            // pointer.
            if (i > 0 && (i >= image_flux_nb || flux[i] == nullptr))
                continue;
            const INT32 index = flux[i]->get_image_index();
            // Only a difference counts: going from index 4 to 6 between two updates raises
            // flux_new once, and an unchanged index leaves the flag as it was.
            if (index != flux_image_index[i]) {
                flux_image_index[i] = index;
                flux_new[i] = true;
            }
        }
        if (capture_type == KIND_UEYE)
            capture_avi_update();
    }
    // Read back every frame: a stopped camera shows its own count too.
    capture_dropped_frames = camera->dropped_frames;
    capture_crossbar_name = camera->get_crossbar_name();
    POP_RANGE_DIRECT();
}

// Finds the camera's kind by its class and not by capture_type, which may already name another
// kind before update_capture replaces the camera. With a null camera all the casts give null and
// industrial_ui_rebind is called, so it has to accept that.
void c_tex_video::capture_ui_rebind()
{
    // The current camera keeps the settings object a load may have made.
    if (c_capture_dshow* dshow = dynamic_cast<c_capture_dshow*>(camera)) {
        dshow->ui = ds_ui;
        if (ds_ui != nullptr)
            ds_ui->capture = dshow;
    } else if (c_capture_display* display = dynamic_cast<c_capture_display*>(camera)) {
        display->ui = display_ui;
    } else if (c_capture_duo3d* duo3d = dynamic_cast<c_capture_duo3d*>(camera)) {
        duo3d->ui = duo3d_ui;
    } else if (c_capture_censys* censys = dynamic_cast<c_capture_censys*>(camera)) {
        censys->ui = censys_ui;
    } else if (c_capture_realsense* realsense = dynamic_cast<c_capture_realsense*>(camera)) {
        realsense->ui = realsense_ui;
    } else if (c_capture_flycap2* flycap2 = dynamic_cast<c_capture_flycap2*>(camera)) {
        flycap2->ui = flycap2_ui;
    } else if (c_capture_flycapture* flycap = dynamic_cast<c_capture_flycapture*>(camera)) {
        flycap->ui = flycap_ui;
    } else if (c_capture_triclops* triclops = dynamic_cast<c_capture_triclops*>(camera)) {
        triclops->ui = triclops_ui;
    } else if (c_capture_ps3_eye* ps3_eye = dynamic_cast<c_capture_ps3_eye*>(camera)) {
        ps3_eye->ui = ps3_eye_ui;
    } else {
        industrial_ui_rebind();
    }
}

// For a texture file "show.tex_video" the base is "show", and each kind adds its own extension.
// The pushed string is used by all the loads, so it is popped only at the end. The rebind comes
// after the last load, because any of them may have made a new object.
INT32 c_tex_video::load_do_after(C_PCHAR fname)
{
    o_str* base = fname_stack_push(fname);
    base->cut_ext();
    // Each kind's settings from the file of the base name and the kind's
    // extension, when there is one; the object is made when missing.
    auto load = [&](auto*& slot) {
        using kind_ui = std::remove_pointer_t<std::remove_reference_t<decltype(slot)>>;
        // load_sub_obj takes the address of a c_obj_ui pointer, and the address of a derived
        // pointer does not convert to that. Hence the local copy; the cast back relies on the
        // factory passed being the one of kind_ui.
        c_obj_ui* ui = slot;
        load_sub_obj(&ui, kind_ui::get_factory(), base->c_str());
        slot = static_cast<kind_ui*>(ui);
    };
    load(triclops_ui);
    load(censys_ui);
    load(flycap_ui);
    load(flycap2_ui);
    load(ps3_eye_ui);
    load(duo3d_ui);
    load(kinect_ui);
    load(ds_ui);
    load(ueye_ui);
    load(display_ui);
    load(jai_ui);
    load(realsense_ui);
    capture_ui_rebind();
    fname_stack_pop();
    return 0;
}

// One kind with something to write is enough. The list must name the same twelve objects as
// load_do_after and save_do_after: a kind left out here could have its settings saved with no
// texture file beside them to bring them back.
bool c_tex_video::save_when_empty()
{
    c_obj_ui* const kinds[] = {triclops_ui, censys_ui, flycap_ui, flycap2_ui, ps3_eye_ui, duo3d_ui,
                               kinect_ui,   ds_ui,     ueye_ui,   display_ui, jai_ui,     realsense_ui};
    for (c_obj_ui* ui : kinds)
        if (param_list_save_writes_file(ui))
            return true;
    return false;
}

// The counterpart of load_do_after, with the same base name. The extension is the short name of
// the factory, taken from the pointer's declared type, so each member must keep its exact class.
INT32 c_tex_video::save_do_after(C_PCHAR fname)
{
    o_str* base = fname_stack_push(fname);
    base->cut_ext();
    auto save = [&](auto* ui) {
        using kind_ui = std::remove_pointer_t<decltype(ui)>;
        // A kind whose settings object was never made is passed over and writes no file.
        if (ui != nullptr)
            c_obj_ui::save_to_file(ui, base->c_str(), kind_ui::get_factory()->short_name.c_str());
    };
    save(triclops_ui);
    save(censys_ui);
    save(flycap_ui);
    save(flycap2_ui);
    save(ps3_eye_ui);
    save(duo3d_ui);
    save(kinect_ui);
    save(ds_ui);
    save(ueye_ui);
    save(display_ui);
    save(jai_ui);
    save(realsense_ui);
    fname_stack_pop();
    return 0;
}
